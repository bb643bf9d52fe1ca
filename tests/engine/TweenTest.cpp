// The one tween routine that every animation runs on, driven frame by frame at 64 fps (so game
// time is exact): when it begins, that it asks "arrived?" before each step, on which frame it
// finishes and completes, and that stopping its owner stops it where it is.

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Tween.h"

namespace ovl::test {
namespace {

constexpr float DT = 1.0f / 64.0f;

struct Owner : Behaviour {};

// What a tween did, by frame counted from the frame that started it.
struct Trace {
  int beginFrame = -1;
  int finishFrame = -1;
  int doneFrame = -1;
  std::vector<float> steps;  // the parameters handed to Step, in order
};

// A value moving from `from` to 1, recorded as it goes.
struct Probe {
  Trace* trace;
  const int* frame;  // frames run since the tween was started
  float from;
  float threshold;
  float value = 0.0f;

  int Now() const { return *frame; }
  void Begin() {
    trace->beginFrame = Now();
    value = from;
  }
  bool Arrived() const { return std::fabs(1.0f - value) < threshold; }
  void Step(float t) {
    trace->steps.push_back(t);
    value = Lerp(from, 1.0f, t);
  }
  void Finish() {
    trace->finishFrame = Now();
    value = 1.0f;
  }
  void Done() { trace->doneFrame = Now(); }
};

struct Case {
  std::string name;
  TweenTiming timing;
  float from;
  float threshold;
  int beginFrame;
  int finishFrame;
  int doneFrame;
  int steps;
};

// Keeps the listed test names readable and stable.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class TweenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    owner = &engine.scene.CreateObject("Owner").AddComponent<Owner>();
    Frame();
  }
  void Frame() {
    ++frame;
    engine.BeginFrame(FrameInput{}, DT);
    engine.Update();
    engine.EndFrame();
  }
  // Starts the tween between two frames; its first stretch runs in frame 0 of its count.
  void Start(Trace& trace, const TweenTiming& timing, float from, float threshold) {
    frame = 0;
    owner->StartRoutine(RunTween(Probe{&trace, &frame, from, threshold}, timing));
  }

  Engine engine;
  Owner* owner = nullptr;
  int frame = 0;
};

class TweenTimingTest : public TweenTest, public ::testing::WithParamInterface<Case> {};

TEST_P(TweenTimingTest, BeginsStepsFinishesAndCompletesOnItsFrames) {
  const Case& c = GetParam();
  Trace trace;
  Start(trace, c.timing, c.from, c.threshold);
  for (int i = 0; i < 60; ++i) Frame();
  EXPECT_EQ(trace.beginFrame, c.beginFrame);
  EXPECT_EQ(trace.finishFrame, c.finishFrame);
  EXPECT_EQ(trace.doneFrame, c.doneFrame);
  ASSERT_EQ(static_cast<int>(trace.steps.size()), c.steps);
  for (std::size_t i = 1; i < trace.steps.size(); ++i) {
    EXPECT_FLOAT_EQ(trace.steps[i] - trace.steps[i - 1], c.timing.speed * DT) << "step " << i;
  }
  if (!trace.steps.empty()) {
    EXPECT_EQ(trace.steps.front(), 0.0f) << "the first step is at the start time";
    EXPECT_LE(trace.steps.back(), 1.0f);
  }
  EXPECT_EQ(engine.scene.Routines().CountFor(owner), 0);
}

// Speed 4 lasts 16 frames of 1/64 s: t reaches 1 in the 16th step, and the routine finishes on
// the next one because it asks "arrived?" before stepping.
INSTANTIATE_TEST_SUITE_P(
    Timing, TweenTimingTest,
    ::testing::Values(
        Case{"ArrivesTheFrameAfterTReachesOne", {.speed = 4.0f}, 0.0f, 0.0005f, 0, 17, 17, 17},
        Case{"AlreadyThereEndsInsideTheStartingCall", {.speed = 4.0f}, 1.0f, 0.0005f, 0, 0, 0, 0},
        // 0.6875 after step 11 is not within 0.3; step 12 writes 0.75, which ends it on 13.
        Case{"AWideThresholdEndsEarlyButStillAfterAStep", {.speed = 4.0f}, 0.0f, 0.3f, 0, 13, 13, 13},
        Case{"ADelayPostponesTheStart", {.speed = 4.0f, .delay = 0.125f}, 0.0f, 0.0005f, 8, 25, 25, 17},
        Case{"LeadAndTailFrames", {.speed = 4.0f, .leadFrames = 1, .tailFrames = 1}, 0.0f, 0.0005f, 1, 18, 19, 17},
        Case{"AFasterTweenTakesFewerFrames", {.speed = 8.0f}, 0.0f, 0.0005f, 0, 9, 9, 9}),
    [](const ::testing::TestParamInfo<Case>& p) { return p.param.name; });

TEST_F(TweenTest, StoppingTheOwnerStopsItWhereItIs) {
  Trace trace;
  Start(trace, {.speed = 4.0f, .tailFrames = 1}, 0.0f, 0.0005f);
  for (int i = 0; i < 5; ++i) Frame();
  ASSERT_EQ(trace.steps.size(), 6u);
  owner->StopAllRoutines();
  for (int i = 0; i < 40; ++i) Frame();
  EXPECT_EQ(trace.steps.size(), 6u) << "no step after the stop";
  EXPECT_EQ(trace.finishFrame, -1) << "never writes its target";
  EXPECT_EQ(trace.doneFrame, -1) << "never completes";
}

}  // namespace
}  // namespace ovl::test
