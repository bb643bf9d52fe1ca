/*
 * Runs replays through a fixed set of child processes, with one thread for each. Submit queues a
 * job and returns its future; Run takes the oldest job, sends it down its own worker's pipe, waits
 * for one line and fulfils the promise. The mutex guards the queue, the stop flag and the worker
 * state that Alive() reads, while the pipe traffic runs outside it. Processes are started before
 * the threads, and on destruction the threads are joined before the remaining jobs are failed.
 */
#include "server/VerifierPool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ovl::server {

// One worker process and the two pipes to it.
struct VerifierPool::Worker {
  pid_t pid = -1;
  int input = -1;   // its stdin
  int output = -1;  // its stdout
  std::string buffered;
  bool alive = false;

  ~Worker() { Stop(); }

  void Stop() {
    if (input >= 0) ::close(input);
    if (output >= 0) ::close(output);
    input = output = -1;
    // kill() with -1 would signal every process it may reach, so a worker that never started or
    // was already reaped is skipped.
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    pid = -1;
    alive = false;
    buffered.clear();
  }

  bool Start(const VerifierSettings& settings) {
    Stop();
    int toChild[2], fromChild[2];
    // Close-on-exec keeps these ends out of workers started later; dup2 clears the flag on the
    // child's own stdin and stdout.
    if (::pipe2(toChild, O_CLOEXEC) != 0) return false;
    if (::pipe2(fromChild, O_CLOEXEC) != 0) {
      ::close(toChild[0]);
      ::close(toChild[1]);
      return false;
    }
    std::vector<std::string> args{settings.program};
    args.insert(args.end(), settings.arguments.begin(), settings.arguments.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
      // Only async-signal-safe calls between fork and exec.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      // If the parent died before prctl took effect, no death signal will come, so the child
      // leaves by itself.
      if (::getppid() != parent) ::_exit(127);
      ::dup2(toChild[0], 0);
      ::dup2(fromChild[1], 1);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    if (child < 0) {
      ::close(toChild[1]);
      ::close(fromChild[0]);
      return false;
    }
    pid = child;
    input = toChild[1];
    output = fromChild[0];
    // Only the fork is known to have worked: a failed execv shows up later, as the end of the
    // output in ReadLine.
    alive = true;
    return true;
  }

  bool WriteAll(const char* data, std::size_t size) {
    while (size > 0) {
      const ssize_t n = ::write(input, data, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }

  // One line within the deadline; none when the worker died or took too long.
  std::optional<std::string> ReadLine(std::chrono::steady_clock::time_point deadline) {
    for (;;) {
      // Bytes after the newline stay buffered for the next call.
      const auto newline = buffered.find('\n');
      if (newline != std::string::npos) {
        std::string line = buffered.substr(0, newline);
        buffered.erase(0, newline + 1);
        return line;
      }
      // A worker that keeps writing without a newline is given up once more than 64 KiB are held.
      if (buffered.size() > 64 * 1024) return std::nullopt;
      // Worked out anew on each pass, so a worker that trickles bytes can't stretch the deadline;
      // less than a millisecond left counts as none.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd fd{output, POLLIN, 0};
      const int ready = ::poll(&fd, 1, static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return std::nullopt;
      char chunk[4096];
      const ssize_t n = ::read(output, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return std::nullopt;
      buffered.append(chunk, static_cast<std::size_t>(n));
    }
  }
};

VerifierPool::VerifierPool(VerifierSettings settings) : settings_(std::move(settings)) {
  // A worker that died leaves a broken pipe: that must be an error from write(), not a signal.
  ::signal(SIGPIPE, SIG_IGN);
  if (::access(settings_.program.c_str(), X_OK) != 0)
    throw std::runtime_error("the verifier " + settings_.program + " is not an executable program");
  int count = settings_.workers;
  if (count <= 0) count = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  if (settings_.queueCapacity <= 0) settings_.queueCapacity = 4 * count;
  for (int i = 0; i < count; ++i) {
    // If a later Start fails, the constructor throws and destroying workers_ kills those already
    // running; no thread exists yet.
    workers_.push_back(std::make_unique<Worker>());
    if (!workers_.back()->Start(settings_)) throw std::runtime_error("cannot start " + settings_.program);
  }
  for (int i = 0; i < count; ++i) threads_.emplace_back([this, i] { Run(i); });
}

VerifierPool::~VerifierPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (auto& thread : threads_) thread.join();
  // The threads are joined, so the queue needs no lock here; each waiting caller gets an answer
  // instead of a broken promise.
  for (Job& job : queue_) job.result.set_value(VerifyResult{VerifyResult::Kind::Failed, {}, "the service is stopping", 0});
}

std::optional<std::future<VerifyResult>> VerifierPool::Submit(std::string replay) {
  std::lock_guard lock(mutex_);
  if (stopping_ || static_cast<int>(queue_.size()) >= settings_.queueCapacity) return std::nullopt;
  queue_.push_back(Job{std::move(replay), {}});
  auto future = queue_.back().result.get_future();
  ready_.notify_one();
  return future;
}

int VerifierPool::QueueDepth() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(queue_.size());
}

bool VerifierPool::Alive() const {
  std::lock_guard lock(mutex_);
  bool all = true;
  for (const auto& worker : workers_) {
    // With WNOHANG, 0 means still running; an exited child gives its pid and an error gives -1,
    // and both count as dead.
    if (worker->alive && worker->pid > 0 && ::waitpid(worker->pid, nullptr, WNOHANG) != 0) {
      // Reaped here: the next replay for it starts it again.
      worker->alive = false;
      // Forgotten so that a later Stop() can't signal another process that has been given the same
      // number.
      worker->pid = -1;
    }
    if (!worker->alive) all = false;
  }
  return all;
}

void VerifierPool::Run(int index) {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      // The one-second limit wakes an idle thread without a notification, so it can look after a
      // dead worker.
      ready_.wait_for(lock, std::chrono::seconds(1), [&] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      if (queue_.empty()) {
        // Idle: a worker found dead (by the health check) is started again here, by its thread.
        if (!workers_[index]->alive) workers_[index]->Start(settings_);
        continue;
      }
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    Worker& worker = *workers_[index];
    VerifyResult result;
    const auto start = std::chrono::steady_clock::now();
    // A replay of 300 bytes is announced as 44, 1, 0, 0.
    const std::uint32_t size = static_cast<std::uint32_t>(job.replay.size());
    const char header[4] = {static_cast<char>(size & 255), static_cast<char>((size >> 8) & 255),
                            static_cast<char>((size >> 16) & 255), static_cast<char>((size >> 24) & 255)};
    std::optional<std::string> line;
    {
      // The worker's fields are read by Alive() under the same lock.
      bool ok;
      {
        std::lock_guard lock(mutex_);
        ok = worker.alive || worker.Start(settings_);
      }
      if (ok && worker.WriteAll(header, 4) && worker.WriteAll(job.replay.data(), job.replay.size()))
        line = worker.ReadLine(start + settings_.timeout);
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (line) {
      if (auto verification = ParseVerification(*line)) {
        result.kind = VerifyResult::Kind::Done;
        result.verification = std::move(*verification);
      } else {
        result.error = "the verifier's answer was unreadable";
      }
    } else {
      result.error = "the verifier died or took too long";
    }
    // A worker that was merely slow may still write its answer, which would be read as the next
    // replay's; the restart discards it with the old pipe.
    if (result.kind == VerifyResult::Kind::Failed) {
      // Whatever state it is in, it gets a fresh start before the next replay.
      std::lock_guard lock(mutex_);
      worker.Start(settings_);
    }
    job.result.set_value(std::move(result));
  }
}

}  // namespace ovl::server
