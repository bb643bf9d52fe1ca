// Routines driven frame by frame: when each stretch runs, how waits end, and how stopping works.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/Time.h"

namespace ovl::test {
namespace {

// Drives an engine by hand, frame by frame, and records which stretch of a coroutine ran, when and
// in which order. The driving code calls BeginFrame, Update and EndFrame in that order and sets
// the journal's phase around them, so a mark tells which call ran it. Routines are mostly started
// and stopped from a Probe's per-frame step and write to a shared Journal. The checks then compare
// tags per frame, scheduler counts and flags set when a coroutine frame is destroyed. The last
// tests use the scheduler and the frame allocation directly.
enum class Phase { Outside, Update, EndOfFrame };

struct Mark {
  std::string tag;
  std::uint64_t frame = 0;
  Phase phase = Phase::Outside;
};

// What ran, in which frame and in which part of it.
struct Journal {
  // Set by the driving code before it calls the engine and copied into each mark; the journal has
  // no way to find it out itself.
  Phase phase = Phase::Outside;
  std::vector<Mark> marks;

  void Add(const std::string& tag) { marks.push_back({tag, Time::FrameCount(), phase}); }
  // Keeps the order of marking, so comparing the result with a list checks the sequence within the
  // frame as well as what ran.
  std::vector<std::string> TagsIn(std::uint64_t frame) const {
    std::vector<std::string> tags;
    for (const Mark& m : marks) {
      if (m.frame == frame) tags.push_back(m.tag);
    }
    return tags;
  }
  bool Has(const std::string& tag) const {
    for (const Mark& m : marks) {
      if (m.tag == tag) return true;
    }
    return false;
  }
};

// A behaviour whose per-frame step runs whatever the test hands it for this frame.
struct Probe : Behaviour {
  // Empty means the probe does nothing. The callables capture locals of the test by reference, so
  // the drivers clear it once Update has returned.
  std::function<void()> onUpdate;
  void Update() override {
    if (onUpdate) onUpdate();
  }
  // Stands for game code that resets its owner's work.
  void ResetEverything() { StopAllRoutines(); }
};

// Sets a flag when the coroutine frame holding it is destroyed.
struct Sentinel {
  // Points outside the coroutine, because the flag is read after the coroutine frame, and this
  // object with it, is gone.
  bool* destroyed;
  ~Sentinel() { *destroyed = true; }
};

struct Wait {
  enum class Kind { NextFrame, Seconds, EndOfFrame };
  Kind kind = Kind::NextFrame;
  // Read for Kind::Seconds alone; the other two kinds carry zero.
  double seconds = 0.0;
};

Wait NextFrame() { return {Wait::Kind::NextFrame, 0.0}; }
Wait Seconds(double s) { return {Wait::Kind::Seconds, s}; }
Wait EndOfFrame() { return {Wait::Kind::EndOfFrame, 0.0}; }

// Marks tag0 in its first stretch, then tag1, tag2, ... after each wait.
Routine Script(Journal* journal, std::string tag, std::vector<Wait> waits) {
  journal->Add(tag + "0");
  // The tag and the waits are parameters by value, so they are kept in the coroutine frame and
  // outlast the caller's temporaries across each suspension.
  for (std::size_t i = 0; i < waits.size(); ++i) {
    switch (waits[i].kind) {
      case Wait::Kind::NextFrame:
        co_await WaitNextFrame();
        break;
      case Wait::Kind::Seconds:
        co_await WaitSeconds(waits[i].seconds);
        break;
      case Wait::Kind::EndOfFrame:
        co_await WaitEndOfFrame();
        break;
    }
    // A script of n waits leaves n + 1 marks: tag "S" with three waits gives S0 to S3, and S3
    // proves that the last wait ended.
    journal->Add(tag + std::to_string(i + 1));
  }
}

// Marks its tag once a frame until stopped.
Routine Ticker(Journal* journal, std::string tag, bool* freed) {
  // Built in place, since a copied temporary would set the flag as soon as it died. The loop below
  // has no exit, so the flag is set only when the suspended coroutine is destroyed.
  const Sentinel sentinel{freed};
  for (;;) {
    journal->Add(tag);
    co_await WaitNextFrame();
  }
}

class RoutineTest : public ::testing::Test {
 protected:
  // Uses up frame 0, so the first Frame call in a test body is frame 1. That is why routines
  // started there are looked up with TagsIn(1) and their first resumption with TagsIn(2).
  void SetUp() override {
    a = &engine.scene.CreateObject("A").AddComponent<Probe>();
    b = &engine.scene.CreateObject("B").AddComponent<Probe>();
    Frame();  // frame 0: both probes start
  }

  // One frame of the real loop; `during` runs inside A's per-frame step, before routines resume.
  void Frame(const std::function<void()>& during = {}) {
    engine.BeginFrame(FrameInput{}, dt);
    a->onUpdate = during;
    // Next-frame and timed waits resume inside Update and end-of-frame waits inside EndFrame, so
    // the phase has to change between the two calls for marks to be told apart.
    journal.phase = Phase::Update;
    engine.Update();
    a->onUpdate = nullptr;
    journal.phase = Phase::EndOfFrame;
    engine.EndFrame();
    journal.phase = Phase::Outside;
  }
  std::uint64_t LastFrame() const { return engine.time.frameCount - 1; }
  RoutineScheduler& Routines() { return engine.scene.Routines(); }

  Engine engine;
  // A quarter is exact in binary, so sums of steps meet waits such as 0.5 or 1.0 exactly, with no
  // rounding to shift a frame.
  float dt = 0.25f;
  Probe* a = nullptr;
  Probe* b = nullptr;
  Journal journal;
};

using Strings = std::vector<std::string>;

TEST_F(RoutineTest, FirstStretchRunsInsideTheStartingCall) {
  RoutineHandle waiting;
  RoutineHandle finished;
  Frame([&] {
    waiting = a->StartRoutine(Script(&journal, "W", {NextFrame()}));
    EXPECT_EQ(journal.marks.size(), 1u) << "the first stretch must have run before StartRoutine returns";
    finished = a->StartRoutine(Script(&journal, "F", {}));
    EXPECT_TRUE(journal.Has("F0"));
  });
  EXPECT_TRUE(waiting);
  EXPECT_TRUE(Routines().IsRunning(waiting));
  EXPECT_FALSE(finished) << "a routine done in its first stretch has no handle";
  // F ran to its end inside its own StartRoutine call, so only W is left to count.
  EXPECT_EQ(Routines().CountFor(a), 1);
  EXPECT_EQ(journal.TagsIn(1), (Strings{"W0", "F0"}));
}

// Each case starts a routine inside frame 1 and lists, per stretch, how many frames after the
// start it ran and in which part of the frame. Second waits end at the first frame whose game
// time has reached the time of the waiting stretch plus the wait: not a frame earlier or later.
TEST(RoutineWaitTest, EachWaitResumesOnItsFrame) {
  struct Case {
    const char* name;
    float dt;
    std::vector<Wait> waits;
    // One entry more than there are waits, as the first stretch is listed too, at offset 0. The
    // phases line up with it index by index.
    std::vector<std::uint64_t> offsets;
    std::vector<Phase> phases;
  };
  const Phase U = Phase::Update;
  const Phase E = Phase::EndOfFrame;
  // With steps of 0.25, a wait of 0.6 is still short after two frames (0.5) and over after three
  // (0.75), hence offset 3. A 0.5 wait that begins at offset 1 ends at 0.25 + 0.5 = 0.75, again
  // offset 3. A second end-of-frame wait, begun while the first is being resumed, must not end in
  // that same pass, so it lands one frame later.
  const std::vector<Case> cases = {
      {"next frame", 0.25f, {NextFrame()}, {0, 1}, {U, U}},
      {"two next-frame waits", 0.25f, {NextFrame(), NextFrame()}, {0, 1, 2}, {U, U, U}},
      {"1 s in quarter steps", 0.25f, {Seconds(1.0)}, {0, 4}, {U, U}},
      {"0.6 s ends between frames", 0.25f, {Seconds(0.6)}, {0, 3}, {U, U}},
      {"exactly one step", 0.25f, {Seconds(0.25)}, {0, 1}, {U, U}},
      {"zero seconds still waits a frame", 0.25f, {Seconds(0.0)}, {0, 1}, {U, U}},
      {"seconds counted from the waiting stretch", 0.25f, {NextFrame(), Seconds(0.5)}, {0, 1, 3}, {U, U, U}},
      {"half a second at 60 fps", 1.0f / 60.0f, {Seconds(0.5)}, {0, 30}, {U, U}},
      {"end of frame", 0.25f, {EndOfFrame()}, {0, 0}, {U, E}},
      {"end of frame twice", 0.25f, {EndOfFrame(), EndOfFrame()}, {0, 0, 1}, {U, E, E}},
      {"end of frame, then next frame", 0.25f, {EndOfFrame(), NextFrame()}, {0, 0, 1}, {U, E, U}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine engine;
    Probe& owner = engine.scene.CreateObject("Owner").AddComponent<Probe>();
    Journal journal;
    auto frame = [&] {
      engine.BeginFrame(FrameInput{}, c.dt);
      journal.phase = Phase::Update;
      engine.Update();
      // The step was set once from outside this lambda; left in place, it would start another
      // routine in every following frame.
      owner.onUpdate = nullptr;
      journal.phase = Phase::EndOfFrame;
      engine.EndFrame();
      journal.phase = Phase::Outside;
    };
    frame();
    // The count has already moved on after frame 0, so this is 1, the number of the frame about to
    // run and the one the routine starts in.
    const std::uint64_t startFrame = engine.time.frameCount;
    owner.onUpdate = [&] { owner.StartRoutine(Script(&journal, "R", c.waits)); };
    // Stops as soon as the expected marks are in. The cap of 60 frames, twice the longest wait in
    // the table, ends a case whose routine never resumes.
    for (int i = 0; i < 60 && journal.marks.size() < c.offsets.size(); ++i) frame();
    ASSERT_EQ(journal.marks.size(), c.offsets.size());
    for (std::size_t i = 0; i < c.offsets.size(); ++i) {
      SCOPED_TRACE("stretch " + std::to_string(i));
      EXPECT_EQ(journal.marks[i].frame - startFrame, c.offsets[i]);
      EXPECT_EQ(journal.marks[i].phase, c.phases[i]);
    }
    // After its last mark the script runs off its end in the same stretch, so the scheduler must
    // have dropped it by now.
    EXPECT_EQ(engine.scene.Routines().Count(), 0);
  }
}

TEST_F(RoutineTest, StopRoutineStopsOnlyThatRoutine) {
  bool freed1 = false;
  bool freed2 = false;
  RoutineHandle h1;
  RoutineHandle h2;
  Frame([&] {
    h1 = a->StartRoutine(Ticker(&journal, "T1", &freed1));
    h2 = a->StartRoutine(Ticker(&journal, "T2", &freed2));
  });
  // The step comes before routines resume, so T1 must already be missing from frame 2 instead of
  // ticking once more.
  Frame([&] { a->StopRoutine(h1); });
  EXPECT_EQ(journal.TagsIn(2), (Strings{"T2"}));
  EXPECT_FALSE(Routines().IsRunning(h1));
  EXPECT_TRUE(Routines().IsRunning(h2));
  EXPECT_TRUE(freed1) << "a stopped routine's frame is released";
  EXPECT_FALSE(freed2);
  Frame();
  EXPECT_EQ(journal.TagsIn(3), (Strings{"T2"}));
  a->StopRoutine(h1);  // stopping twice is harmless
  EXPECT_EQ(Routines().CountFor(a), 1);
}

TEST_F(RoutineTest, StopAllRoutinesStopsOnlyThatOwnersRoutines) {
  bool freed[3] = {false, false, false};
  // The owners alternate A, B, A, so stopping A's routines has to pass over an entry of B's that
  // lies between them.
  Frame([&] {
    a->StartRoutine(Ticker(&journal, "A1", &freed[0]));
    b->StartRoutine(Ticker(&journal, "B1", &freed[1]));
    a->StartRoutine(Ticker(&journal, "A2", &freed[2]));
  });
  Frame([&] { a->StopAllRoutines(); });
  EXPECT_EQ(journal.TagsIn(2), (Strings{"B1"}));
  EXPECT_EQ(Routines().CountFor(a), 0);
  EXPECT_EQ(Routines().CountFor(b), 1);
  EXPECT_TRUE(freed[0]);
  EXPECT_FALSE(freed[1]);
  EXPECT_TRUE(freed[2]);
  Frame();
  EXPECT_EQ(journal.TagsIn(3), (Strings{"B1"}));
}

// Takes the handle by address because its target is started afterwards: the handle is still empty
// at this call and is filled in by the time the next frame reads it.
Routine StopNextFrame(Probe* owner, const RoutineHandle* target, Journal* journal) {
  co_await WaitNextFrame();
  journal->Add("stopper");
  owner->StopRoutine(*target);
}

// Both routines are due in frame 2 and the stopper, started first, resumes first. The victim is
// therefore destroyed in the middle of the pass that was about to resume it, and the pass has to
// notice that before it touches the coroutine.
TEST_F(RoutineTest, RoutineStoppedEarlierInThePassIsNotResumed) {
  bool freed = false;
  RoutineHandle victim;
  Frame([&] {
    a->StartRoutine(StopNextFrame(a, &victim, &journal));
    victim = a->StartRoutine(Ticker(&journal, "victim", &freed));
  });
  Frame();
  EXPECT_EQ(journal.TagsIn(2), (Strings{"stopper"}));
  EXPECT_TRUE(freed);
  EXPECT_EQ(Routines().Count(), 0);
}

TEST_F(RoutineTest, DestroyingTheOwnerStopsItsRoutines) {
  bool freedA = false;
  bool freedB = false;
  Frame([&] {
    a->StartRoutine(Ticker(&journal, "A", &freedA));
    b->StartRoutine(Ticker(&journal, "B", &freedB));
  });
  // Destroyed in A's step, before routines resume, so B's routine must lose its turn in this very
  // frame, not in the next one.
  Frame([&] { engine.scene.Destroy(b->Owner()); });
  EXPECT_EQ(journal.TagsIn(2), (Strings{"A"}));
  EXPECT_TRUE(freedB);
  EXPECT_FALSE(freedA);
}

TEST_F(RoutineTest, DestroyingATargetStopsTheRoutinesThatAnimateIt) {
  GameObject& piece = engine.scene.CreateObject("piece");
  bool freedOnPiece = false;
  bool freedOwn = false;
  Frame([&] {
    // The second argument ties the routine to an object other than its owner. The owner lives on
    // here, so it is the target's end alone that must stop it.
    a->StartRoutine(Ticker(&journal, "piece", &freedOnPiece), piece);
    a->StartRoutine(Ticker(&journal, "own", &freedOwn));
  });
  ASSERT_EQ(Routines().CountTargeting(&piece), 1);
  Frame([&] { engine.scene.Destroy(piece); });
  EXPECT_TRUE(freedOnPiece) << "an animation of a destroyed object goes with it";
  EXPECT_EQ(journal.TagsIn(2), (Strings{"own"})) << "its owner's other routines go on";
  EXPECT_FALSE(freedOwn);
}

// The ways differ in where the stop call sits: in the coroutine's own body, in an ordinary
// function it calls, or in a second routine nested inside its running stretch.
enum class StopWay { ByHandle, StopAll, ThroughAMethod, ThroughARoutineItStarts };

// The co_return makes this a coroutine although it never waits. All its work happens inside the
// StartRoutine call, while the routine that called it is still in the middle of a stretch.
Routine StopOther(Probe* owner, const RoutineHandle* target) {
  owner->StopRoutine(*target);
  co_return;
}

// Reads its own handle through a pointer, as the handle exists only once StartRoutine has
// returned. During the first stretch it is still empty, so the first-stretch cases stop through
// the owner instead.
Routine StopsItself(Probe* owner, Journal* journal, StopWay way, bool inFirstStretch, const RoutineHandle* self,
                    bool* freed) {
  const Sentinel sentinel{freed};
  if (!inFirstStretch) co_await WaitNextFrame();
  journal->Add("before stop");
  switch (way) {
    case StopWay::ByHandle:
      owner->StopRoutine(*self);
      break;
    case StopWay::StopAll:
      owner->StopAllRoutines();
      break;
    case StopWay::ThroughAMethod:
      owner->ResetEverything();
      break;
    case StopWay::ThroughARoutineItStarts:
      owner->StartRoutine(StopOther(owner, self));
      break;
  }
  // The stop must not free the coroutine at once: this line still runs in it and reads the journal
  // pointer kept in its frame.
  journal->Add("rest of stretch");
  // The first suspension after the stop. From here on the coroutine may be released, and a mark
  // from the line below would show that it was resumed by mistake.
  co_await WaitNextFrame();
  journal->Add("after the next wait");
}

// A routine that stops itself finishes the stretch it is in, is never resumed and is released.
TEST(RoutineSelfStopTest, FinishesTheStretchAndIsNeverResumed) {
  struct Case {
    const char* name;
    StopWay way;
    bool inFirstStretch;
  };
  const Case cases[] = {
      {"by its handle", StopWay::ByHandle, false},
      {"stopping all of its owner's", StopWay::StopAll, false},
      {"stopping all in the first stretch", StopWay::StopAll, true},
      {"through a method of its owner", StopWay::ThroughAMethod, false},
      {"through a method, in the first stretch", StopWay::ThroughAMethod, true},
      {"through a routine it starts", StopWay::ThroughARoutineItStarts, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine engine;
    Probe& owner = engine.scene.CreateObject("Owner").AddComponent<Probe>();
    Probe& other = engine.scene.CreateObject("Other").AddComponent<Probe>();
    Journal journal;
    bool freed = false;
    bool otherFreed = false;
    RoutineHandle self;
    auto frame = [&] {
      engine.BeginFrame(FrameInput{}, 0.25f);
      engine.Update();
      owner.onUpdate = nullptr;
      engine.EndFrame();
    };
    frame();
    owner.onUpdate = [&] {
      other.StartRoutine(Ticker(&journal, "other", &otherFreed));
      self = owner.StartRoutine(StopsItself(&owner, &journal, c.way, c.inFirstStretch, &self, &freed));
    };
    frame();
    if (c.inFirstStretch) {
      EXPECT_FALSE(self) << "stopped in its first stretch, so no handle";
    }
    // A routine past its first stretch stops itself in the first of these frames; the other three
    // give a wrongly kept one the chance to leave its last mark.
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_TRUE(journal.Has("before stop"));
    EXPECT_TRUE(journal.Has("rest of stretch"));
    EXPECT_FALSE(journal.Has("after the next wait"));
    EXPECT_TRUE(freed);
    EXPECT_FALSE(engine.scene.Routines().IsRunning(self));
    EXPECT_EQ(engine.scene.Routines().CountFor(&owner), 0);
    EXPECT_FALSE(otherFreed) << "another owner's routine keeps running";
    EXPECT_EQ(engine.scene.Routines().CountFor(&other), 1);
  }
}

// Starts two children in the middle of the resuming pass, one waiting for a frame and one for zero
// seconds. Neither wait may count as over in the pass that is still going on.
Routine Parent(Probe* owner, Journal* journal) {
  journal->Add("P0");
  co_await WaitNextFrame();
  journal->Add("P1 before");
  owner->StartRoutine(Script(journal, "C", {NextFrame()}));
  owner->StartRoutine(Script(journal, "D", {Seconds(0.0)}));
  journal->Add("P1 after");
  co_await WaitNextFrame();
  journal->Add("P2");
}

TEST_F(RoutineTest, RoutineStartedInsideAStretchRunsAtOnceAndWaitsForTheNextFrame) {
  bool freed = false;
  Frame([&] {
    a->StartRoutine(Parent(a, &journal));
    b->StartRoutine(Ticker(&journal, "X", &freed));
  });
  Frame();
  // C0 and D0 stand between the parent's two marks because a child's first stretch runs inside the
  // call that starts it. C1 and D1 are absent, although the pass went on to X after the children
  // had joined.
  EXPECT_EQ(journal.TagsIn(2), (Strings{"P1 before", "C0", "D0", "P1 after", "X"}));
  Frame();
  EXPECT_EQ(journal.TagsIn(3), (Strings{"P2", "X", "C1", "D1"}));
}

TEST_F(RoutineTest, ResumptionFollowsStartOrderNotOwnerOrder) {
  bool freed[4] = {false, false, false, false};
  RoutineHandle second;
  Frame([&] {
    // Started for B, A, B: a scheduler that grouped by owner would resume them as 1, 3, 2 or 2, 1,
    // 3.
    b->StartRoutine(Ticker(&journal, "1", &freed[0]));
    second = a->StartRoutine(Ticker(&journal, "2", &freed[1]));
    b->StartRoutine(Ticker(&journal, "3", &freed[2]));
  });
  EXPECT_EQ(journal.TagsIn(1), (Strings{"1", "2", "3"}));
  Frame();
  EXPECT_EQ(journal.TagsIn(2), (Strings{"1", "2", "3"}));
  // A routine started now runs its first stretch in the behaviour pass, then queues last.
  Frame([&] {
    a->StopRoutine(second);
    a->StartRoutine(Ticker(&journal, "4", &freed[3]));
  });
  EXPECT_EQ(journal.TagsIn(3), (Strings{"4", "1", "3"}));
  Frame();
  EXPECT_EQ(journal.TagsIn(4), (Strings{"1", "3", "4"}));
}

// Headless, a frame is drawn only when wanted; a routine waiting for the end of the frame is
// one that may read the screen there, so it wants the frame, and only that frame.
TEST_F(RoutineTest, AFrameIsWantedDrawnWhileARoutineWaitsForItsEnd) {
  std::vector<bool> wanted;
  RoutineHandle stopped;
  // Has its own driver because the question must be asked between Update and EndFrame, when a
  // routine waiting for the end of the frame is already known and has not resumed yet.
  auto frame = [&](const std::function<void()>& during = {}) {
    engine.BeginFrame(FrameInput{}, dt);
    a->onUpdate = during;
    engine.Update();
    a->onUpdate = nullptr;
    wanted.push_back(engine.FrameDrawWanted());
    engine.EndFrame();
  };
  frame();
  frame([&] { a->StartRoutine(Script(&journal, "S", {EndOfFrame(), NextFrame(), EndOfFrame()})); });
  frame();  // waits for the end of this frame again, from its next-frame wait
  frame();  // done
  // The routine did ask for the end of this frame, but was stopped before the question is put, so
  // its wish must go with it.
  frame([&] { stopped = a->StartRoutine(Script(&journal, "X", {EndOfFrame()})); a->StopRoutine(stopped); });
  frame([&] { engine.WantFrameDrawn(); });
  frame();  // the wish lasts one frame
  // S gives two true entries in a row: S1 comes at the end of the second frame, S2 in the third
  // frame's Update, which waits for that frame's end again, and S3 there.
  EXPECT_EQ(wanted, (std::vector<bool>{false, true, true, false, false, true, false}));
  EXPECT_TRUE(journal.Has("S3"));
}

}  // namespace
}  // namespace ovl::test

namespace ovl::test_between_frames {
namespace {

struct Owner : Behaviour {};

Routine CountFrames(std::vector<std::uint64_t>* frames) {
  for (;;) {
    frames->push_back(Time::FrameCount());
    co_await WaitNextFrame();
  }
}

// A routine started between two frames (a tool, a test, the scene being built) waits for the
// very next frame, as one started inside a frame does.
TEST(RoutineBetweenFramesTest, StartedBetweenFramesResumesInTheNextFrame) {
  Engine engine;
  auto& owner = engine.scene.CreateObject("owner").AddComponent<Owner>();
  std::vector<std::uint64_t> frames;
  owner.StartRoutine(CountFrames(&frames));  // before frame 0
  for (int i = 0; i < 2; ++i) {
    engine.BeginFrame(FrameInput{}, 0.25f);
    engine.Update();
    engine.EndFrame();
  }
  // The count reads 0 both before the first frame and during it, so the routine records 0 twice. A
  // scheduler that waited for a higher frame number than the one at the start would skip frame 0
  // and give 0, 1.
  EXPECT_EQ(frames, (std::vector<std::uint64_t>{0, 0, 1}));
}

}  // namespace
}  // namespace ovl::test_between_frames

namespace ovl::test_frames {
namespace {

// Waits after each increment, the last one included, so it needs n resumptions after its start:
// with n = 3 the third one only finds the loop finished.
Routine CountTo(int n, int& counter) {
  for (int i = 0; i < n; ++i) {
    ++counter;
    co_await WaitNextFrame();
  }
}

TEST(RoutineFrameTest, AFinishedRoutinesFrameIsHandedToTheNextRoutineOfItsSize) {
  void* first = Routine::promise_type::operator new(200);
  Routine::promise_type::operator delete(first, 200);
  // A block obtained for 200 bytes now serves 250, so it must have been allocated at the full 256
  // bytes of its class and not at the size asked for.
  void* again = Routine::promise_type::operator new(250);  // the same 64-byte class: 193..256 bytes
  EXPECT_EQ(again, first);
  void* other = Routine::promise_type::operator new(200);  // none left of that class
  EXPECT_NE(other, first);
  void* larger = Routine::promise_type::operator new(300);
  EXPECT_NE(larger, first);
  EXPECT_NE(larger, other);
  Routine::promise_type::operator delete(again, 250);
  Routine::promise_type::operator delete(other, 200);
  Routine::promise_type::operator delete(larger, 300);
}

TEST(RoutineFrameTest, RoutinesStartedAgainAndAgainStillRunToTheirEnd) {
  Engine engine;
  RoutineScheduler scheduler;
  int counter = 0;
  for (int round = 0; round < 50; ++round) {
    scheduler.Start(nullptr, CountTo(3, counter), 0.0, 0);
    scheduler.Start(nullptr, CountTo(2, counter), 0.0, 0);
    // Time stands still at 0.0, so the frame number alone makes waits due. The longer routine
    // needs three resumptions and gets four, which leaves the scheduler empty before the next
    // round starts again from frame 0.
    for (std::uint64_t frame = 1; frame <= 4; ++frame) scheduler.ResumeDue(0.0, frame);
    ASSERT_EQ(scheduler.Count(), 0) << "round " << round;
  }
  EXPECT_EQ(counter, 50 * 5);
}

}  // namespace
}  // namespace ovl::test_frames
