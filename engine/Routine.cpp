#include "engine/Routine.h"

#include <algorithm>
#include <array>
#include <new>
#include <utility>
#include <exception>

#include "engine/Log.h"

namespace ovl {

namespace {
// Frames are kept by size class (multiples of 64 bytes up to 4 KiB), per thread: a thread starts
// and ends its own routines. The lists free their frames when the thread ends; a frame given
// back after that goes straight to the heap.
constexpr std::size_t FRAME_CLASS = 64;
constexpr std::size_t FRAME_CLASSES = 64;
struct FreeFrame {
  FreeFrame* next;
};
struct FrameLists {
  std::array<FreeFrame*, FRAME_CLASSES> heads{};
  // Frames of each class made so far: an empty list is refilled with as many again (at least
  // FIRST_FRAMES), so a busier board than any before takes its frames in a few steps, not one
  // frame at a time for every new peak.
  std::array<std::size_t, FRAME_CLASSES> made{};
  ~FrameLists() {
    for (FreeFrame*& head : heads) {
      while (head != nullptr) ::operator delete(std::exchange(head, head->next));
    }
    gone = true;
  }
  static inline thread_local bool gone = false;
};
thread_local FrameLists frameLists;
std::size_t FrameClass(std::size_t size) { return (size + FRAME_CLASS - 1) / FRAME_CLASS; }
}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
  const std::size_t c = FrameClass(size);
  if (c < FRAME_CLASSES && !FrameLists::gone) {
    if (FreeFrame* frame = frameLists.heads[c]) {
      frameLists.heads[c] = frame->next;
      return frame;
    }
    constexpr std::size_t FIRST_FRAMES = 8;
    const std::size_t batch = std::max(FIRST_FRAMES, frameLists.made[c]);
    for (std::size_t k = 1; k < batch; ++k)
      frameLists.heads[c] = new (::operator new(c * FRAME_CLASS)) FreeFrame{frameLists.heads[c]};
    frameLists.made[c] += batch;
    return ::operator new(c * FRAME_CLASS);
  }
  return ::operator new(size);
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
  const std::size_t c = FrameClass(size);
  if (c < FRAME_CLASSES && !FrameLists::gone) {
    frameLists.heads[c] = new (frame) FreeFrame{frameLists.heads[c]};
    return;
  }
  ::operator delete(frame);
}

void Routine::promise_type::unhandled_exception() noexcept {
  Log::Error("an exception escaped a routine");
  std::terminate();
}

RoutineScheduler::~RoutineScheduler() {
  for (Entry& e : entries) {
    if (e.handle) e.handle.destroy();
  }
}

RoutineHandle RoutineScheduler::Start(const void* owner, Routine routine, double now, std::uint64_t frame,
                                      bool insideFrame, const GameObject* target) {
  if (!routine.Valid()) return {};
  Entry entry;
  entry.id = nextId++;
  entry.owner = owner;
  entry.target = target;
  entry.handle = routine.Release();
  entries.push_back(entry);
  const std::uint64_t id = entry.id;
  RunStretch(entries.size() - 1, now, insideFrame ? frame + 1 : frame);
  if (depth == 0) Compact();
  return IsRunning({id}) ? RoutineHandle{id} : RoutineHandle{};
}

void RoutineScheduler::RunStretch(std::size_t index, double now, std::uint64_t nextFrame) {
  const std::uint64_t id = entries[index].id;
  Routine::Handle h = entries[index].handle;
  entries[index].running = true;
  entries[index].kind = WaitKind::None;
  h.promise().waitKind = WaitKind::None;
  ++depth;
  h.resume();
  --depth;
  // The list may have grown (and moved) during the stretch: find the entry again by id.
  Entry* e = Find(id);
  if (e == nullptr) return;
  e->running = false;
  if (e->stopped || h.done()) {
    Finish(*e);
    return;
  }
  e->kind = h.promise().waitKind;
  e->resumeFrame = nextFrame;
  e->resumeAt = now + h.promise().waitSeconds;
  if (e->kind == WaitKind::None) e->kind = WaitKind::NextFrame;  // a bare suspension waits a frame
}

void RoutineScheduler::Finish(Entry& entry) {
  if (entry.handle) entry.handle.destroy();
  entry.handle = {};
  entry.stopped = true;
}

void RoutineScheduler::Stop(RoutineHandle handle) {
  Entry* e = Find(handle.id);
  if (e == nullptr || !e->handle) return;
  e->stopped = true;
  // A routine in the middle of its stretch finishes it; RunStretch then destroys it.
  if (!e->running) Finish(*e);
}

void RoutineScheduler::StopAll(const void* owner) {
  for (Entry& e : entries) {
    if (e.owner != owner || !e.handle) continue;
    e.stopped = true;
    if (!e.running) Finish(e);
  }
}

void RoutineScheduler::StopTargeting(const GameObject* target) {
  if (target == nullptr) return;
  for (Entry& e : entries) {
    if (e.target != target || !e.handle) continue;
    e.stopped = true;
    if (!e.running) Finish(e);
  }
}

int RoutineScheduler::CountTargeting(const GameObject* target) const {
  return static_cast<int>(std::count_if(entries.begin(), entries.end(), [&](const Entry& e) {
    return target != nullptr && e.target == target && e.handle && !e.stopped;
  }));
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
  const Entry* e = Find(handle.id);
  return e != nullptr && e->handle && !e->stopped;
}

int RoutineScheduler::CountFor(const void* owner) const {
  return static_cast<int>(std::count_if(entries.begin(), entries.end(),
                                        [&](const Entry& e) { return e.owner == owner && e.handle && !e.stopped; }));
}

int RoutineScheduler::Count() const {
  return static_cast<int>(
      std::count_if(entries.begin(), entries.end(), [](const Entry& e) { return e.handle && !e.stopped; }));
}

void RoutineScheduler::ResumeDue(double now, std::uint64_t frame) {
  // Routines started during this pass have already run their first stretch and wait from now on.
  const std::size_t count = entries.size();
  for (std::size_t i = 0; i < count && i < entries.size(); ++i) {
    Entry& e = entries[i];
    if (!e.handle || e.stopped || e.running) continue;
    bool due = false;
    if (e.kind == WaitKind::NextFrame) due = frame >= e.resumeFrame;
    if (e.kind == WaitKind::Seconds) due = frame >= e.resumeFrame && now >= e.resumeAt;
    if (due) RunStretch(i, now, frame + 1);
  }
  if (depth == 0) Compact();
}

void RoutineScheduler::ResumeEndOfFrame(double now, std::uint64_t frame) {
  const std::size_t count = entries.size();
  for (std::size_t i = 0; i < count && i < entries.size(); ++i) {
    Entry& e = entries[i];
    if (!e.handle || e.stopped || e.running || e.kind != WaitKind::EndOfFrame) continue;
    RunStretch(i, now, frame + 1);
  }
  if (depth == 0) Compact();
}

bool RoutineScheduler::AnyWaitsForEndOfFrame() const {
  return std::any_of(entries.begin(), entries.end(), [](const Entry& e) {
    return e.handle && !e.stopped && e.kind == WaitKind::EndOfFrame;
  });
}

void RoutineScheduler::Compact() {
  std::erase_if(entries, [](const Entry& e) { return !e.handle; });
}

RoutineScheduler::Entry* RoutineScheduler::Find(std::uint64_t id) {
  if (id == 0) return nullptr;
  // Ids grow with the list order, so a binary search finds the entry.
  auto it = std::lower_bound(entries.begin(), entries.end(), id, [](const Entry& e, std::uint64_t v) { return e.id < v; });
  return (it != entries.end() && it->id == id) ? &*it : nullptr;
}

const RoutineScheduler::Entry* RoutineScheduler::Find(std::uint64_t id) const {
  return const_cast<RoutineScheduler*>(this)->Find(id);
}

}  // namespace ovl
