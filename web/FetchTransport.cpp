// The online client's transport on the page: each request goes through the page's own fetch,
// never emscripten's (which follows a redirect without saying so, and would hand the player's
// token to wherever it leads). The answer comes back from the browser's event loop, between two
// frames; nothing here ever waits.
//
// One request is in flight at a time, so they reach the service in the order they were sent (a
// new player is made before it is named). The JavaScript half bounds the whole exchange by the
// connect and read times together (fetch cannot tell the two apart), reads the body through a
// stream reader and gives up as soon as it grows past the cap, and reads Retry-After and
// X-Ovalith-Repeat (readable since the page and its service share an origin).

#include <emscripten.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/HttpTransport.h"

namespace ovl {

namespace {

// Starts request `id`; its answer comes back through ovalith_fetch_buffer, ovalith_fetch_note
// and ovalith_fetch_done, always later, from a promise's callback.
EM_JS(void, JsFetchStart,
      (int id, const char* methodText, const char* urlText, const std::uint8_t* body, int bodyLength,
       const char* contentTypeText, const char* bearerText, int timeoutMs, double maxBytes),
      {
        var method = UTF8ToString(methodText);
        var url = UTF8ToString(urlText);
        var contentType = UTF8ToString(contentTypeText);
        var bearer = UTF8ToString(bearerText);
        // The body is copied now: the memory it lies in is the game's again once this returns.
        var payload = bodyLength > 0 ? HEAPU8.slice(body, body + bodyLength) : null;
        var fetches = Module['ovalithFetches'] || (Module['ovalithFetches'] = {});
        var controller = new AbortController();
        var request = { controller: controller, why: '', dropped: false, timer: 0 };
        fetches[id] = request;

        function deliver(status, bytes, note, retryAfter, repeat) {
          clearTimeout(request.timer);
          if (request.dropped) return;
          delete fetches[id];
          // A null buffer: the game no longer waits for this one.
          var at = _ovalith_fetch_buffer(id, bytes.length, 0);
          if (at === 0) return;
          if (bytes.length > 0) HEAPU8.set(bytes, at);
          var text = new TextEncoder().encode(note);
          at = _ovalith_fetch_buffer(id, text.length, 1);
          if (at === 0) return;
          if (text.length > 0) HEAPU8.set(text, at);
          _ovalith_fetch_done(id, status, retryAfter, repeat ? 1 : 0);
        }
        function fail(why) {
          controller.abort();
          deliver(0, new Uint8Array(0), why, -1, false);
        }
        // Retry-After in seconds, or as a date; -1 without one that makes sense.
        function retryAfterOf(headers) {
          var value = (headers.get('Retry-After') || '').trim();
          if (/^[0-9]{1,9}$/.test(value)) return parseInt(value, 10);
          var when = Date.parse(value);
          if (value !== '' && !isNaN(when)) return Math.max(0, Math.ceil((when - Date.now()) / 1000));
          return -1;
        }

        request.timer = setTimeout(function() {
          request.why = 'no answer within ' + timeoutMs + ' ms';
          controller.abort();
        }, timeoutMs);
        Promise.resolve().then(function() {
          var headers = new Headers();
          if (contentType !== '') headers.set('Content-Type', contentType);
          if (bearer !== '') headers.set('Authorization', 'Bearer ' + bearer);
          var init = {
            method: method,
            headers: headers,
            // A redirect is an error, never followed: it would carry the token elsewhere.
            redirect: 'error',
            // A board or an answer kept by the browser would be a wrong one.
            cache: 'no-store',
            // The token is the only credential; no cookie of the page's goes with it.
            credentials: 'omit',
            referrerPolicy: 'no-referrer',
            signal: controller.signal
          };
          if (payload !== null) init.body = payload;
          return fetch(url, init);
        }).then(function(response) {
          var declared = response.headers.get('Content-Length');
          if (declared !== null && Number(declared) > maxBytes) {
            request.why = 'an answer of ' + declared + ' bytes, over the ' + maxBytes + ' the game takes';
            controller.abort();
            throw new Error(request.why);
          }
          var reader = response.body ? response.body.getReader() : null;
          var parts = [];
          var total = 0;
          function next() {
            if (reader === null) return Promise.resolve();
            return reader.read().then(function(part) {
              if (part.done) return;
              total += part.value.byteLength;
              if (total > maxBytes) {
                request.why = 'an answer over the ' + maxBytes + ' bytes the game takes';
                controller.abort();
                throw new Error(request.why);
              }
              parts.push(part.value);
              return next();
            });
          }
          return next().then(function() {
            var bytes = new Uint8Array(total);
            var at = 0;
            parts.forEach(function(p) { bytes.set(p, at); at += p.byteLength; });
            var repeat = (response.headers.get('X-Ovalith-Repeat') || '').trim().toLowerCase() === 'true';
            deliver(response.status, bytes, '', retryAfterOf(response.headers), repeat);
          });
        }).catch(function(err) {
          if (request.why !== '') return fail(request.why);
          if (typeof navigator !== 'undefined' && navigator.onLine === false) return fail('the browser is offline');
          // fetch says no more than this for a refused connection and for a redirect alike.
          fail('no answer: the service cannot be reached, or it redirected (never followed): ' + err);
        });
      });

// Forgets request `id`: it is aborted, and whatever it still brings is thrown away.
EM_JS(void, JsFetchDrop, (int id), {
  var fetches = Module['ovalithFetches'] || {};
  var request = fetches[id];
  if (!request) return;
  delete fetches[id];
  request.dropped = true;
  clearTimeout(request.timer);
  request.controller.abort();
});

class FetchTransport;

// The requests in flight, by id, and the transport waiting for each; an answer for an id that
// is not here (dropped by Finish, or its transport gone) is thrown away.
std::map<int, FetchTransport*>& InFlight() {
  static std::map<int, FetchTransport*> requests;
  return requests;
}
int nextRequestId = 1;

class FetchTransport final : public HttpTransport {
 public:
  FetchTransport(std::string baseUrl, const HttpLimits& limits) : base_(std::move(baseUrl)), limits_(limits) {
    while (!base_.empty() && base_.back() == '/') base_.pop_back();
  }
  ~FetchTransport() override {
    // Nobody can hear an answer now; whatever is left is dropped, its done told so.
    closing_ = true;
    Drop("dropped: the game is closing");
  }

  void Send(HttpRequest request, Done done) override {
    if (closing_) {
      HttpAnswer answer;
      answer.failure = "dropped: the game is closing";
      if (done) done(std::move(answer));
      return;
    }
    waiting_.push_back({std::move(request), std::move(done)});
    StartNext();
  }

  // A page cannot wait: the answers would come from the very event loop a wait would hold up.
  // So what is not answered yet is dropped at once (the client's queue keeps its rounds).
  void Finish(std::chrono::milliseconds) override { Drop("dropped: the game is closing, and a page cannot wait for it"); }

  // The answer's body (or, with `note`, its failure line) of request `id`, `size` bytes, to be
  // written by the page; null when that request is not waited for.
  static std::uint8_t* Buffer(int id, int size, bool note) {
    const auto it = InFlight().find(id);
    if (it == InFlight().end() || size < 0) return nullptr;
    std::string& into = note ? it->second->answer_.failure : it->second->answer_.body;
    into.assign(static_cast<std::size_t>(size), '\0');
    return reinterpret_cast<std::uint8_t*>(into.data());
  }

  static void Arrived(int id, int status, int retryAfter, bool repeat) {
    const auto it = InFlight().find(id);
    if (it == InFlight().end()) return;
    FetchTransport& self = *it->second;
    InFlight().erase(it);
    HttpAnswer answer = std::move(self.answer_);
    answer.status = status;
    answer.retryAfterSeconds = retryAfter;
    answer.repeat = repeat;
    Done done = std::move(self.currentDone_);
    self.current_.reset();
    self.answer_ = {};
    // The done may send more, or let this transport go; only a live one starts the next.
    const std::weak_ptr<bool> alive = self.alive_;
    done(std::move(answer));
    if (!alive.expired()) self.StartNext();
  }

 private:
  struct Waiting {
    HttpRequest request;
    Done done;
  };

  void StartNext() {
    if (current_ || waiting_.empty()) return;
    Waiting next = std::move(waiting_.front());
    waiting_.pop_front();
    const int id = nextRequestId++;
    current_ = id;
    currentDone_ = std::move(next.done);
    answer_ = {};
    InFlight()[id] = this;
    const HttpRequest& r = next.request;
    const std::string url = base_ + r.target;
    const long long timeout = (limits_.connect + limits_.read).count();
    JsFetchStart(id, r.method.c_str(), url.c_str(), reinterpret_cast<const std::uint8_t*>(r.body.data()),
                 static_cast<int>(r.body.size()), r.contentType.c_str(), r.bearer.c_str(),
                 static_cast<int>(timeout), static_cast<double>(limits_.maxAnswerBytes));
  }

  void Drop(const std::string& why) {
    std::vector<Done> dropped;
    if (current_) {
      JsFetchDrop(*current_);
      InFlight().erase(*current_);
      current_.reset();
      dropped.push_back(std::move(currentDone_));
    }
    for (Waiting& w : waiting_) dropped.push_back(std::move(w.done));
    waiting_.clear();
    answer_ = {};
    for (Done& done : dropped) {
      HttpAnswer answer;
      answer.failure = why;
      if (done) done(std::move(answer));
    }
  }

  std::string base_;
  HttpLimits limits_;
  std::deque<Waiting> waiting_;
  std::optional<int> current_;
  Done currentDone_;
  HttpAnswer answer_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool closing_ = false;
};

}  // namespace

std::unique_ptr<HttpTransport> MakeHttpTransport(const std::string& baseUrl, const HttpLimits& limits) {
  return std::make_unique<FetchTransport>(baseUrl, limits);
}

}  // namespace ovl

// The page's half hands an answer back through these three.
extern "C" EMSCRIPTEN_KEEPALIVE std::uint8_t* ovalith_fetch_buffer(int id, int size, int note) {
  return ovl::FetchTransport::Buffer(id, size, note != 0);
}

extern "C" EMSCRIPTEN_KEEPALIVE void ovalith_fetch_done(int id, int status, int retryAfter, int repeat) {
  ovl::FetchTransport::Arrived(id, status, retryAfter, repeat != 0);
}

// For the browser test: requests sent through a transport of their own and what came back, so
// the transport can be checked on the page before anything else uses it.
//   ovalith_test_fetch(base, json) sends the JSON array of requests ({method, target, bodyHex,
//   contentType, bearer}) in order, with the JSON object of limits ({connectMs, readMs,
//   maxBytes}); gives the run's number. ovalith_test_fetch_answers(run) gives the answers so
//   far, in the order they came: {index, status, bodyHex, failure, retryAfter, repeat,
//   insideCall}. ovalith_test_fetch_finish(run) calls Finish on that run's transport.
namespace {

struct TestRun {
  std::unique_ptr<ovl::HttpTransport> transport;
  nlohmann::json answers = nlohmann::json::array();
  bool insideCall = false;  // a done that runs now runs inside Send or Finish
};
std::vector<std::unique_ptr<TestRun>>& TestRuns() {
  static std::vector<std::unique_ptr<TestRun>> runs;
  return runs;
}

std::string Hex(const std::string& bytes) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string out;
  for (const unsigned char b : bytes) {
    out.push_back(DIGITS[b >> 4]);
    out.push_back(DIGITS[b & 15]);
  }
  return out;
}

std::string Unhex(const std::string& hex) {
  auto digit = [](char c) { return c >= 'a' ? c - 'a' + 10 : c >= 'A' ? c - 'A' + 10 : c - '0'; };
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<char>(digit(hex[i]) * 16 + digit(hex[i + 1])));
  return out;
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE int ovalith_test_fetch(const char* base, const char* requestsJson, const char* limitsJson) {
  const nlohmann::json requests = nlohmann::json::parse(requestsJson, nullptr, false);
  const nlohmann::json limitsIn = nlohmann::json::parse(limitsJson, nullptr, false);
  if (!requests.is_array() || !limitsIn.is_object()) return -1;
  ovl::HttpLimits limits;
  limits.connect = std::chrono::milliseconds(limitsIn.value("connectMs", 3000));
  limits.read = std::chrono::milliseconds(limitsIn.value("readMs", 5000));
  limits.maxAnswerBytes = limitsIn.value("maxBytes", static_cast<std::size_t>(1u << 20));
  auto run = std::make_unique<TestRun>();
  run->transport = ovl::MakeHttpTransport(base, limits);
  TestRun* r = run.get();
  TestRuns().push_back(std::move(run));
  r->insideCall = true;
  int index = 0;
  for (const nlohmann::json& q : requests) {
    if (!q.is_object()) continue;
    ovl::HttpRequest request;
    request.method = q.value("method", "GET");
    request.target = q.value("target", "/");
    request.body = Unhex(q.value("bodyHex", ""));
    request.contentType = q.value("contentType", "");
    request.bearer = q.value("bearer", "");
    r->transport->Send(std::move(request), [r, index](ovl::HttpAnswer answer) {
      r->answers.push_back({{"index", index},
                            {"status", answer.status},
                            {"bodyHex", Hex(answer.body)},
                            {"failure", answer.failure},
                            {"retryAfter", answer.retryAfterSeconds},
                            {"repeat", answer.repeat},
                            {"insideCall", r->insideCall}});
    });
    ++index;
  }
  r->insideCall = false;
  return static_cast<int>(TestRuns().size()) - 1;
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* ovalith_test_fetch_answers(int run) {
  static std::string text;
  if (run < 0 || run >= static_cast<int>(TestRuns().size())) return "[]";
  text = TestRuns()[run]->answers.dump();
  return text.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE void ovalith_test_fetch_finish(int run) {
  if (run < 0 || run >= static_cast<int>(TestRuns().size())) return;
  TestRun& r = *TestRuns()[run];
  r.insideCall = true;
  r.transport->Finish(std::chrono::milliseconds(0));
  r.insideCall = false;
}
