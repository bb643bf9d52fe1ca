#pragma once
// Re-simulation on a pool of worker processes, each running ovalith-verifier.
// Processes, not threads: the game's engine and its services are process-wide singletons, so
// one process re-simulates one replay at a time; a pool of them uses every core, and a replay
// that crashes or hangs its worker takes down only that worker (which is started again).
// Protocol: the replay's length (4 bytes, little-endian) and its bytes on the worker's stdin;
// one JSON line on its stdout per replay.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "server/Requests.h"

namespace ovl::server {

struct VerifyResult {
  enum class Kind { Done, Failed };
  Kind kind = Kind::Failed;
  Verification verification;
  std::string error;     // why the worker gave no answer
  double seconds = 0;    // time spent re-simulating
};

struct VerifierSettings {
  std::string program;   // path of ovalith-verifier
  std::vector<std::string> arguments;
  int workers = 0;       // 0: one per core
  int queueCapacity = 0; // 0: four per worker
  std::chrono::milliseconds timeout{30000};  // six hours of play re-simulate in about 8 s on a core
};

class VerifierPool {
 public:
  explicit VerifierPool(VerifierSettings settings);
  ~VerifierPool();
  VerifierPool(const VerifierPool&) = delete;
  VerifierPool& operator=(const VerifierPool&) = delete;

  // None when the queue is full (the caller answers 503 with Retry-After).
  std::optional<std::future<VerifyResult>> Submit(std::string replay);
  int QueueDepth() const;
  int Workers() const { return static_cast<int>(threads_.size()); }
  // Every worker process is running (or was started again after it failed).
  bool Alive() const;

 private:
  struct Job {
    std::string replay;
    std::promise<VerifyResult> result;
  };
  struct Worker;
  void Run(int index);

  VerifierSettings settings_;
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Job> queue_;
  bool stopping_ = false;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::vector<std::thread> threads_;
};

}  // namespace ovl::server
