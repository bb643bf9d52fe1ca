#pragma once
// Routines: C++20 coroutines owned by a behaviour, the way the game spreads work over frames.
//
//   Routine Blink(...) { for (;;) { ...; co_await WaitNextFrame(); } }
//   StartRoutine(Blink(...));
//
// Starting a routine runs it at once, inside the starting call, up to its first wait. A routine
// can be stopped alone, with all of its owner's routines, or with every routine that animates a
// given object (its target: an object going back to its pool takes its animations with it). One
// stopped while it is itself running finishes its current stretch and is never resumed, so its
// completion code never runs.

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/Portability.h"

namespace ovl {

class GameObject;

enum class WaitKind { None, NextFrame, Seconds, EndOfFrame };

class Routine {
 public:
  struct promise_type {
    WaitKind waitKind = WaitKind::None;
    double waitSeconds = 0.0;

    Routine get_return_object() { return Routine(coro::coroutine_handle<promise_type>::from_promise(*this)); }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept;
    // A routine's frame comes from a free list of frames of its size class that finished
    // routines gave back, so starting the same tweens again (every drop) allocates nothing.
    static void* operator new(std::size_t size);
    static void operator delete(void* frame, std::size_t size) noexcept;
  };
  using Handle = coro::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle(h) {}
  Routine(Routine&& other) noexcept : handle(std::exchange(other.handle, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      Reset();
      handle = std::exchange(other.handle, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  bool Valid() const { return static_cast<bool>(handle); }
  // Hands the coroutine over to the scheduler.
  Handle Release() { return std::exchange(handle, {}); }

 private:
  void Reset() {
    if (handle) handle.destroy();
    handle = {};
  }
  Handle handle;
};

// Awaitables. Each records what the routine waits for; the scheduler reads it back.
struct WaitNextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept { h.promise().waitKind = WaitKind::NextFrame; }
  void await_resume() const noexcept {}
};

struct WaitSeconds {
  double seconds = 0.0;
  explicit WaitSeconds(double s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    h.promise().waitKind = WaitKind::Seconds;
    h.promise().waitSeconds = seconds;
  }
  void await_resume() const noexcept {}
};

struct WaitEndOfFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept { h.promise().waitKind = WaitKind::EndOfFrame; }
  void await_resume() const noexcept {}
};

// Identifies a started routine; 0 means none.
struct RoutineHandle {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const RoutineHandle&) const = default;
};

// Runs routines in start order. The clock is supplied by the caller (game time, frame count) so
// tests can drive it frame by frame.
class RoutineScheduler {
 public:
  RoutineScheduler() = default;
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;
  ~RoutineScheduler();

  // Runs the first stretch now; returns a handle (0 if the routine finished in that stretch).
  // frame is the frame being run, or, between two frames, the frame that comes next: a routine
  // started there waits for that frame. target, when given, is the object the routine animates.
  RoutineHandle Start(const void* owner, Routine routine, double now, std::uint64_t frame, bool insideFrame = true,
                      const GameObject* target = nullptr);
  void Stop(RoutineHandle handle);
  void StopAll(const void* owner);
  // Stops every routine started with this target, whoever owns it.
  void StopTargeting(const GameObject* target);
  int CountTargeting(const GameObject* target) const;
  bool IsRunning(RoutineHandle handle) const;
  int CountFor(const void* owner) const;
  int Count() const;

  // Resumes every routine whose wait is over: next-frame waits issued in an earlier frame and
  // second waits whose time has come.
  void ResumeDue(double now, std::uint64_t frame);
  // Resumes the routines waiting for the end of the frame (after drawing).
  void ResumeEndOfFrame(double now, std::uint64_t frame);
  // Whether a routine waits for the end of the frame, where it may read the drawn screen.
  bool AnyWaitsForEndOfFrame() const;

 private:
  struct Entry {
    std::uint64_t id = 0;
    const void* owner = nullptr;
    const GameObject* target = nullptr;
    Routine::Handle handle;
    WaitKind kind = WaitKind::None;
    double resumeAt = 0.0;
    std::uint64_t resumeFrame = 0;  // the earliest frame it may be resumed in
    bool stopped = false;
    bool running = false;
  };

  // Runs one stretch of entry i and records its next wait; index-based because starting a
  // routine inside a stretch may grow the list.
  void RunStretch(std::size_t index, double now, std::uint64_t nextFrame);
  void Finish(Entry& entry);
  void Compact();
  Entry* Find(std::uint64_t id);
  const Entry* Find(std::uint64_t id) const;

  std::vector<Entry> entries;
  std::uint64_t nextId = 1;
  int depth = 0;  // nesting of stretches; the list is compacted only at depth 0
};

}  // namespace ovl
