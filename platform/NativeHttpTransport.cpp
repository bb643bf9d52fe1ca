// The transport of a native build: one worker thread sends the requests in order through
// cpp-httplib (OpenSSL for https), so a service that hangs or is gone costs the frames nothing.
// It is built as a plugin of its own (ovalith-http.so), opened only when a service is named:
// cpp-httplib, OpenSSL and their start-up work are then no part of every launch.
#if !defined(__EMSCRIPTEN__)

#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/Excerpt.h"
#include "platform/HttpTransport.h"

namespace ovl {

namespace {

// Whole seconds of a Retry-After header; -1 for none or an HTTP date (which the service never sends).
int RetryAfterSeconds(const httplib::Response& response) {
  if (!response.has_header("Retry-After")) return -1;
  const std::string value = response.get_header_value("Retry-After");
  if (value.empty() || value.size() > 9) return -1;
  int seconds = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') return -1;
    seconds = seconds * 10 + (c - '0');
  }
  return seconds;
}

class NativeHttpTransport final : public HttpTransport {
 public:
  NativeHttpTransport(std::string address, bool secure, const HttpLimits& httpLimits)
      : base(std::move(address)), https(secure), limits(httpLimits) {
    worker = std::thread([this] { Work(); });
  }
  ~NativeHttpTransport() override { Finish(std::chrono::milliseconds(0)); }

  void Send(HttpRequest request, Done done) override {
    {
      std::lock_guard lock(mutex);
      if (!stopping) {
        jobs.push_back({std::move(request), std::move(done)});
        wake.notify_all();
        return;
      }
    }
    Dropped(done);
  }

  void Finish(std::chrono::milliseconds limit) override {
    std::deque<Job> left;
    {
      std::unique_lock lock(mutex);
      if (!worker.joinable()) return;
      wake.wait_for(lock, limit, [this] { return jobs.empty() && !busy; });
      stopping = true;
      left.swap(jobs);
      wake.notify_all();
    }
    // Whatever is still on its way is cut off (its answer is "dropped"); again until the worker
    // has gone, since a request only just starting may not have its socket yet.
    while (true) {
      {
        std::lock_guard lock(mutex);
        if (workerDone) break;
        if (current != nullptr) current->stop();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    worker.join();
    for (Job& job : left) Dropped(job.done);
  }

 private:
  struct Job {
    HttpRequest request;
    Done done;
  };

  static void Dropped(const Done& done) {
    HttpAnswer answer;
    answer.failure = "the request was dropped as the game quit";
    answer.sentOn = std::this_thread::get_id();
    if (done) done(std::move(answer));
  }

  void Work() {
    Loop();
    std::lock_guard lock(mutex);
    workerDone = true;
  }

  void Loop() {
    while (true) {
      Job job;
      {
        std::unique_lock lock(mutex);
        wake.wait(lock, [this] { return stopping || !jobs.empty(); });
        if (stopping) return;
        job = std::move(jobs.front());
        jobs.pop_front();
        busy = true;
      }
      HttpAnswer answer = Perform(job.request);
      {
        std::lock_guard lock(mutex);
        busy = false;
        current = nullptr;
      }
      if (job.done) job.done(std::move(answer));
      {
        std::lock_guard lock(mutex);
        wake.notify_all();
      }
    }
  }

  HttpAnswer Perform(const HttpRequest& request) {
    HttpAnswer answer;
    answer.sentOn = std::this_thread::get_id();
    httplib::Client client(base);
    const auto seconds = [](std::chrono::milliseconds ms) { return static_cast<time_t>(ms.count() / 1000); };
    const auto micros = [](std::chrono::milliseconds ms) { return static_cast<time_t>((ms.count() % 1000) * 1000); };
    client.set_connection_timeout(seconds(limits.connect), micros(limits.connect));
    client.set_read_timeout(seconds(limits.read), micros(limits.read));
    client.set_write_timeout(seconds(limits.read), micros(limits.read));
    // A redirect is never followed: one elsewhere would carry the token away.
    client.set_follow_location(false);
    client.set_keep_alive(false);
    if (https) client.enable_server_certificate_verification(true);

    httplib::Request req;
    req.method = request.method;
    req.path = request.target;
    req.body = request.body;
    if (!request.contentType.empty()) req.set_header("Content-Type", request.contentType);
    if (!request.bearer.empty()) req.set_header("Authorization", "Bearer " + request.bearer);
    req.set_header("Accept", "application/json, application/octet-stream");
    int redirectStatus = 0;
    std::string redirectTo;
    bool tooLarge = false;
    std::string body;
    req.response_handler = [&](const httplib::Response& response) {
      if (response.status >= 300 && response.status < 400) {
        redirectStatus = response.status;
        redirectTo = response.get_header_value("Location");
        return false;
      }
      return true;
    };
    // Capped while it is read, so an endless answer costs no more than the cap.
    req.content_receiver = [&](const char* data, std::size_t length, std::uint64_t, std::uint64_t) {
      if (body.size() + length > limits.maxAnswerBytes) {
        tooLarge = true;
        return false;
      }
      body.append(data, length);
      return true;
    };
    {
      std::lock_guard lock(mutex);
      if (stopping) {
        answer.failure = "the request was dropped as the game quit";
        return answer;
      }
      current = &client;
    }
    const httplib::Result result = client.send(req);
    {
      std::lock_guard lock(mutex);
      current = nullptr;
    }
    if (redirectStatus != 0) {
      answer.failure = "the service answered " + std::to_string(redirectStatus) + ", a redirect to " +
                       QuotedExcerpt(redirectTo) + "; not followed";
      return answer;
    }
    if (tooLarge) {
      answer.failure = "the answer is over " + std::to_string(limits.maxAnswerBytes) + " bytes; not read";
      return answer;
    }
    if (!result) {
      answer.failure = "no answer from the service (" + httplib::to_string(result.error()) + ")";
      return answer;
    }
    answer.status = result->status;
    answer.body = std::move(body);
    answer.retryAfterSeconds = RetryAfterSeconds(*result);
    answer.repeat = result->get_header_value("X-Ovalith-Repeat") == "true";
    return answer;
  }

  const std::string base;
  const bool https;
  const HttpLimits limits;
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Job> jobs;
  bool busy = false;
  bool stopping = false;
  bool workerDone = false;
  httplib::Client* current = nullptr;
  std::thread worker;
};

}  // namespace

}  // namespace ovl

// The plugin's one entry; the game checks the interface's sizes against its own before using it.
extern "C" __attribute__((visibility("default"))) ovl::HttpTransport* OVALITH_HTTP_ENTRY(
    const char* base, bool https, const ovl::HttpLimits* limits, const ovl::HttpInterfaceSizes* sizes) {
  if (base == nullptr || limits == nullptr || sizes == nullptr || !(*sizes == ovl::HttpInterfaceSizes{})) return nullptr;
  try {
    return new ovl::NativeHttpTransport(base, https, *limits);
  } catch (...) {
    return nullptr;  // no thread to start: no transport, and the game plays on its own
  }
}

#endif  // !defined(__EMSCRIPTEN__)
