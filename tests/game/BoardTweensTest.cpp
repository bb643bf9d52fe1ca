// The board's tweens, stepped frame by frame at 60 fps: what the first step does inside the
// starting call, the values on the way, on which step each one ends, and what stopping leaves.

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/ObjectPool.h"
#include "engine/Color.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Mesh.h"
#include "game/MovingCircle.h"
#include "game/RotatingCircle.h"
#include "game/BoardTweens.h"
#include "geometry/BuildCircleMesh.h"

namespace ovl::test {
namespace {

// Drives the tween routines through a small real engine and compares scales, angles, colours and
// radii with closed-form values. A test puts its object in a start state, starts a tween from
// inside a frame through the owner behaviour, then advances frames and reads the object, the
// completion counter and the number of running routines. The fixture holds the engine, one ring,
// one piece and the counter, so tests that loop over a case table must reset this state per case.
// The fixed time step makes the expected frame counts exact: a tween at speed 3 takes 1/3 s, which
// is 20 frames.
constexpr float DT = 1.0f / 60.0f;

// Any behaviour can own tweens; this one also runs test code inside its per-frame step.
struct Owner : Behaviour {
  // Empty in frames that start or stop nothing, so Update tests it before calling.
  std::function<void()> onUpdate;
  void Update() override {
    if (onUpdate) onUpdate();
  }
};

// GoogleTest builds a new fixture for each test, so engine, objects and counters never carry over
// between tests, only between the cases of one test's loop.
class BoardTweensTest : public ::testing::Test {
 protected:
  // The owner has to exist before the first Frame call, because Frame writes to it without a null
  // check.
  void SetUp() override {
    owner = &engine.scene.CreateObject("Controller").AddComponent<Owner>();
    ring = &MakeRing("Ring");
    piece = &MakePiece("Piece");
    Frame();  // frame 0: everything has started
  }

  // Builds what rings and pieces have in common; the circle behaviour is added last by the two
  // callers. The end angle is the one difference in the mesh setup: 280 for a ring, 40 for a
  // piece.
  GameObject& MakeSector(const std::string& name, float endAngle) {
    GameObject& o = engine.scene.CreateObject(name);
    o.AddComponent<MeshFilter>();
    o.AddComponent<MeshRenderer>();
    o.AddComponentWith<BuildCircleMesh>([endAngle](BuildCircleMesh& m) { m.endAngle = endAngle; });
    return o;
  }
  RotatingCircle& MakeRing(const std::string& name) { return MakeSector(name, 280.0f).AddComponent<RotatingCircle>(); }
  MovingCircle& MakePiece(const std::string& name) { return MakeSector(name, 40.0f).AddComponent<MovingCircle>(); }

  // One frame; `during` runs inside the owner's per-frame step, where the game starts tweens.
  void Frame(const std::function<void()>& during = {}) {
    engine.BeginFrame(FrameInput{}, DT);
    owner->onUpdate = during;
    engine.Update();
    // The callback usually captures the test's locals by reference, so it is dropped here and does
    // not outlive the call that supplied it.
    owner->onUpdate = nullptr;
    engine.EndFrame();
  }
  // Counts routines started through the owner, which is how the tests start their tweens. Zero
  // therefore means that the tween has ended, not merely that it has reached its value.
  int Running() { return engine.scene.Routines().CountFor(owner); }
  double Now() const { return engine.time.time; }

  // Declared first and so destroyed last: the pointers below refer to objects that live in its
  // scene.
  Engine engine;
  Owner* owner = nullptr;
  RotatingCircle* ring = nullptr;
  MovingCircle* piece = nullptr;
  RoutineHandle handle;
  int completions = 0;
  // Captures the fixture, so one action can serve many tweens. The count adds up until a test sets
  // it back to zero.
  TweenAction countCompletion = [this] { ++completions; };
};

TEST_F(BoardTweensTest, ScaleReachesItsTargetAfterOneOverSpeedSecondsAndCompletesOnTheNextStep) {
  struct Case {
    float from;
    float to;
    float speed;
    int framesToTarget;  // 1 / speed seconds at 60 fps
  };
  // The frame count is 60 / speed: 60 / 3 = 20 and 60 / 5 = 12. The distance does not matter, so
  // 0.5 to 1 takes as long as 1 to 0. Shrinking and growing are both covered.
  const Case cases[] = {{1.0f, 0.0f, 3.0f, 20}, {0.5f, 1.0f, 3.0f, 20}, {1.0f, 0.2f, 5.0f, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to) + " at speed " + std::to_string(c.speed));
    completions = 0;
    // The odd z of 0.7 differs from x and y, so a tween that scaled z as well would show up.
    ring->Owner().SetLocalScale({c.from, c.from, 0.7f});
    double startTime = 0.0;
    Frame([&] {
      startTime = Now();
      owner->StartRoutine(AnimateCircleScale(*ring, c.to, c.speed, countCompletion));
      // The first step runs inside StartRoutine with no time elapsed, so the scale must still be
      // the start value.
      EXPECT_FLOAT_EQ(ring->Owner().LocalScale().x, c.from);
    });
    for (int k = 1; k <= c.framesToTarget; ++k) {
      Frame();
      SCOPED_TRACE("frame " + std::to_string(k));
      // Progress comes from the engine clock, not from k, and is capped at 1 so that rounding on
      // the last frame cannot push the expected value past the target. Going from 1 to 0 at speed
      // 3, frame 10 gives t = 0.5 and a scale of 0.5.
      const double t = std::min(1.0, c.speed * (Now() - startTime));
      const glm::vec3 s = ring->Owner().LocalScale();
      EXPECT_NEAR(s.x, c.from + (c.to - c.from) * t, 1e-5);
      EXPECT_EQ(s.y, s.x);
      EXPECT_EQ(s.z, 0.7f) << "z keeps its start value";
      // Holds on the last pass too: on frame 20 the scale is at its target, yet the routine is
      // still alive and the completion has not run.
      EXPECT_EQ(completions, 0);
      EXPECT_EQ(Running(), 1);
    }
    EXPECT_NEAR(Now() - startTime, 1.0 / c.speed, 1e-6);
    EXPECT_FLOAT_EQ(ring->Owner().LocalScale().x, c.to);
    Frame();
    EXPECT_EQ(completions, 1) << "the completion runs on the step after the target was reached";
    EXPECT_EQ(Running(), 0);
    EXPECT_EQ(ring->Owner().LocalScale(), glm::vec3(c.to, c.to, 0.7f));
  }
}

// Over a range of 0.00035 at speed 1 each frame closes 1/60 of it, so the scale comes within
// 0.0001 of its target after frame 43 (0.0000992 left; 0.000105 after frame 42), well before
// it would arrive: the tween snaps and completes on frame 44. Another end threshold moves that frame.
TEST_F(BoardTweensTest, ScaleEndsOnceWithinATenThousandthOfItsTarget) {
  ring->Owner().SetLocalScale({0.0f, 0.0f, 1.0f});
  constexpr float TARGET = 0.00035f;
  Frame([&] { owner->StartRoutine(AnimateCircleScale(*ring, TARGET, 1.0f, countCompletion)); });
  int frames = 0;
  float lastOnTheWay = 0.0f;
  // The limit of 120 frames keeps a tween that never completes from hanging the test; the frame
  // count check below then fails instead.
  while (completions == 0 && frames < 120) {
    // Read before the step, so when the loop ends this holds the value after frame 43, the last
    // one before the snap.
    lastOnTheWay = ring->Owner().LocalScale().x;
    Frame();
    ++frames;
  }
  EXPECT_EQ(frames, 44);
  EXPECT_EQ(completions, 1);
  EXPECT_NEAR(TARGET - lastOnTheWay, 0.0000992f, 1e-6f) << "it stopped short of the target, not on it";
  EXPECT_EQ(ring->Owner().LocalScale().x, TARGET) << "and then wrote the exact target";
  EXPECT_EQ(Running(), 0);
}

// Tweens whose value already sits at the target finish inside the call that starts them.
TEST_F(BoardTweensTest, TweenAlreadyAtItsTargetFinishesInsideTheStartingCall) {
  bool animating = true;
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::function<Routine()> make;
    std::function<void()> expectFinished;
  };
  // The start values lie just off the target on either side: 79.97 is 0.03 below 80 and 120.03 is
  // 0.03 above 120. A check that ignored the sign of the difference would fail one of them. The
  // lambdas capture by reference, so they see the counter and flag as reset for their own case.
  const std::vector<Case> cases = {
      {"scale within 0.0001 runs its completion", [&] { ring->Owner().SetLocalScale({1.00005f, 1.00005f, 1.0f}); },
       [&] { return AnimateCircleScale(*ring, 1.0f, 3.0f, countCompletion); },
       [&] {
         EXPECT_EQ(ring->Owner().LocalScale(), glm::vec3(1.0f));
         EXPECT_EQ(completions, 1);
       }},
      {"scale without a completion", [&] { ring->Owner().SetLocalScale({0.0f, 0.0f, 1.0f}); },
       [&] { return AnimateCircleScale(*ring, 0.0f, 3.0f, nullptr); },
       [&] { EXPECT_EQ(ring->Owner().LocalScale(), glm::vec3(0.0f, 0.0f, 1.0f)); }},
      {"angle within 0.05 clears the flag", [&] { piece->CircleMesh().endAngle = 79.97f; },
       [&] { return AnimateArcAngle(piece->CircleMesh(), 80.0f, 3.0f, &animating); },
       [&] {
         EXPECT_EQ(piece->CircleMesh().endAngle, 80.0f);
         EXPECT_FALSE(animating);
       }},
      {"angle without a flag", [&] { piece->CircleMesh().endAngle = 120.03f; },
       [&] { return AnimateArcAngle(piece->CircleMesh(), 120.0f, 3.0f, nullptr); },
       [&] {
         EXPECT_EQ(piece->CircleMesh().endAngle, 120.0f);
         // No flag was passed, so the local one must keep the true it was given before the case.
         EXPECT_TRUE(animating);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    completions = 0;
    animating = true;
    c.prepare();
    Frame([&] {
      handle = owner->StartRoutine(c.make());
      // Checked before the frame goes on, which proves that the result came from the starting call
      // and not from a later step.
      c.expectFinished();
      EXPECT_FALSE(handle);
      EXPECT_EQ(Running(), 0);
    });
  }
}

TEST_F(BoardTweensTest, AngleMovesLinearlyAndClearsTheFlagOnTheStepAfterArriving) {
  struct Case {
    float from;
    float to;
    float speed;
    int checkFrame;
    float valueThere;
    int framesToTarget;
  };
  // The value at the check frame is the start plus the elapsed share of the way: frame 5 of 15 is
  // a third, so 80 to 20 gives 80 - 20 = 60. Frame 6 of 12 is half, so 300 to 350 gives 325.
  const Case cases[] = {{0.0f, 80.0f, 3.0f, 10, 40.0f, 20}, {80.0f, 20.0f, 4.0f, 5, 60.0f, 15},
                        {300.0f, 350.0f, 5.0f, 6, 325.0f, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    BuildCircleMesh& mesh = piece->CircleMesh();
    mesh.endAngle = c.from;
    bool animating = true;
    Frame([&] {
      owner->StartRoutine(AnimateArcAngle(mesh, c.to, c.speed, &animating));
      EXPECT_EQ(mesh.endAngle, c.from);
    });
    for (int k = 1; k <= c.framesToTarget; ++k) {
      Frame();
      if (k == c.checkFrame) {
        EXPECT_NEAR(mesh.endAngle, c.valueThere, 1e-3f) << "frame " << k;
      }
      // Also true on the arrival frame: the flag drops one step after the angle gets there, so
      // code waiting on it sees the final angle for a frame first.
      EXPECT_TRUE(animating) << "frame " << k;
    }
    EXPECT_EQ(mesh.endAngle, c.to);
    EXPECT_EQ(Running(), 1);
    Frame();
    EXPECT_FALSE(animating);
    EXPECT_EQ(Running(), 0);
    EXPECT_EQ(mesh.endAngle, c.to);
  }
}

TEST_F(BoardTweensTest, AlphaFadesInLinearlyAndSnapsToOpaqueAfterPassing095) {
  // The renderer is dereferenced below, so a missing one has to end the test here.
  ASSERT_NE(ring->CircleMeshRenderer(), nullptr);
  ring->SetStdColor({0.2f, 0.4f, 0.6f, 1.0f});  // an opaque ring still starts from transparent
  double startTime = 0.0;
  Frame([&] {
    startTime = Now();
    owner->StartRoutine(AnimateCircleAlpha(*ring, 2.5f));
    EXPECT_TRUE(SameColor(ring->StdColor(), {0.2f, 0.4f, 0.6f, 0.0f})) << "transparent inside the starting call";
    // The stored colour and the one the renderer draws with are checked separately, since a tween
    // could update the first and leave the screen unchanged.
    EXPECT_TRUE(SameColor(ring->CircleMeshRenderer()->DrawColor(), {0.2f, 0.4f, 0.6f, 0.0f}));
  });
  int passedAt = 0;
  for (int k = 1; k <= 30 && passedAt == 0; ++k) {
    Frame();
    SCOPED_TRACE("frame " + std::to_string(k));
    const Color c = ring->StdColor();
    EXPECT_TRUE(SameColor(c.WithAlpha(0.0f), {0.2f, 0.4f, 0.6f, 0.0f})) << "red, green and blue stay";
    EXPECT_NEAR(c.a, std::min(1.0, 2.5 * (Now() - startTime)), 1e-5);
    if (k == 12) {
      EXPECT_NEAR(c.a, 0.5f, 1e-5f) << "0.2 s in";
    }
    // At 2.5 per second frame 22 gives 0.917 and frame 23 gives 0.958, so the loop stops at 23.
    // The value is still below 1 there, and the snap to opaque belongs to the following step.
    if (c.a >= 0.95f) passedAt = k;
  }
  ASSERT_EQ(passedAt, 23) << "0.95 is passed about 0.38 s in";
  EXPECT_LT(ring->StdColor().a, 1.0f);
  EXPECT_EQ(Running(), 1);
  Frame();
  EXPECT_TRUE(SameColor(ring->StdColor(), {0.2f, 0.4f, 0.6f, 1.0f}));
  EXPECT_TRUE(SameColor(ring->CircleMeshRenderer()->DrawColor(), {0.2f, 0.4f, 0.6f, 1.0f}));
  EXPECT_EQ(Running(), 0);
}

TEST_F(BoardTweensTest, ColourTweensBlendAllChannelsAndStopOnRedGreenBlue) {
  struct Case {
    const char* name;
    bool onRing;  // the ring tween, else the arc and piece tween
    Color from;
    Color to;
    int framesUntilEnded;
    int midFrame;
    Color midColour;
  };
  // The two teals share red, green and blue and differ in alpha alone. For such a pair the tween
  // takes on the target colour inside the starting call and is gone one frame later, however far
  // apart the alphas are.
  const Color teal{0.2f, 0.4f, 0.6f, 1.0f};
  const Color fadedTeal{0.2f, 0.4f, 0.6f, 0.25f};
  const Color red{1, 0, 0, 1};
  const Color halfBlue{0, 0, 1, 0.5f};
  // At speed 3 frame 10 is halfway, so red to half-transparent blue gives 0.5 red, 0.5 blue and
  // alpha 0.75. The blend time is 20 frames, but the routine is expected to end on frame 22. A
  // middle frame of 0 means the colour is checked inside the starting call, as the loop below
  // starts at 1.
  const Case cases[] = {
      {"ring, alpha differs only", true, teal, fadedTeal, 1, 0, fadedTeal},
      {"piece, alpha differs only", false, teal, fadedTeal, 1, 0, fadedTeal},
      {"ring, red to blue", true, red, halfBlue, 22, 10, {0.5f, 0, 0.5f, 0.75f}},
      {"piece, red to blue", false, red, halfBlue, 22, 10, {0.5f, 0, 0.5f, 0.75f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto colour = [&] { return c.onRing ? ring->StdColor() : piece->StdColor(); };
    if (c.onRing) {
      ring->SetStdColor(c.from);
    } else {
      piece->SetStdColor(c.from);
    }
    Frame([&] {
      owner->StartRoutine(c.onRing ? AnimateCircleColor(*ring, 3.0f, c.to) : AnimateArcColor(*piece, 3.0f, c.to));
      if (c.midFrame == 0) {
        EXPECT_TRUE(SameColor(colour(), c.midColour)) << "inside the starting call";
      }
    });
    int ended = 0;
    // If the tween outlasts 40 frames, the end frame stays 0 and the comparison after the loop
    // fails.
    for (int k = 1; k <= 40 && ended == 0; ++k) {
      Frame();
      if (k == c.midFrame) {
        EXPECT_TRUE(SameColor(colour(), c.midColour, 1e-5f)) << "frame " << k;
      }
      if (Running() == 0) ended = k;
    }
    EXPECT_EQ(ended, c.framesUntilEnded);
    EXPECT_TRUE(SameColor(colour(), c.to));
    const MeshRenderer* renderer = c.onRing ? ring->CircleMeshRenderer() : piece->CircleMeshRenderer();
    EXPECT_TRUE(SameColor(renderer->DrawColor(), c.to));
  }
}

// The alpha and arc colour tweens write only while their object is active, and run on anyway;
// the ring colour tween writes regardless.
TEST_F(BoardTweensTest, InactiveObjectsAreLeftAloneByTheFadingTweens) {
  struct Case {
    const char* name;
    bool onRing;
    std::function<Routine()> make;
    bool writesWhileInactive;
  };
  const std::vector<Case> cases = {
      {"alpha", true, [&] { return AnimateCircleAlpha(*ring, 2.5f); }, false},
      {"arc colour", false, [&] { return AnimateArcColor(*piece, 3.0f, Color{0, 0, 1, 1}); }, false},
      {"ring colour", true, [&] { return AnimateCircleColor(*ring, 3.0f, Color{0, 0, 1, 1}); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject& object = c.onRing ? ring->Owner() : piece->Owner();
    auto colour = [&] { return c.onRing ? ring->StdColor() : piece->StdColor(); };
    if (c.onRing) {
      ring->SetStdColor({1, 0, 0, 1});
    } else {
      piece->SetStdColor({1, 0, 0, 1});
    }
    Frame([&] { owner->StartRoutine(c.make()); });
    // One step while active lets the tween write once, so the frozen colour is one it left on the
    // way: for the alpha case about 0.04, which is 2.5 / 60.
    Frame();
    object.SetActive(false);
    const Color frozen = colour();
    // Longer than any of the three tweens needs, so a routine still running afterwards is stuck,
    // not slow. The owner sits on another object, which stays active.
    for (int k = 0; k < 40; ++k) Frame();
    EXPECT_EQ(Running(), 0) << "the tween runs to its end while the object is inactive";
    if (c.writesWhileInactive) {
      EXPECT_TRUE(SameColor(colour(), {0, 0, 1, 1}));
    } else {
      EXPECT_TRUE(SameColor(colour(), frozen));
    }
    // The first and third case share the ring, so it must be active again before the next one
    // starts.
    object.SetActive(true);
  }
}

// A tween started with its piece as target ends when the piece goes back to the pool: the same
// object handed out again as a new piece is never tinted, moved or returned by the old tween.
TEST_F(BoardTweensTest, TweensOfAPieceSentBackToThePoolNeverTouchItsNextUse) {
  ObjectPool& pool = *ObjectPool::Instance();
  const Prefab pieceTemplate{"Piece", [](GameObject& o) {
                               o.AddComponent<MeshFilter>();
                               o.AddComponent<MeshRenderer>();
                               o.AddComponentWith<BuildCircleMesh>([](BuildCircleMesh& m) { m.endAngle = 40.0f; });
                               o.AddComponent<MovingCircle>();
                             }};
  struct Case {
    const char* name;
    std::function<Routine(MovingCircle&, TweenAction)> make;
  };
  // Only the flight takes the end action. The colour tween ignores it, so for that case the count
  // of ends is zero in any event and the colour check carries the proof.
  const std::vector<Case> cases = {
      {"arc colour", [](MovingCircle& p, TweenAction) { return AnimateArcColor(p, 3.0f, Color{0, 0, 1, 1}); }},
      {"flight",
       [](MovingCircle& p, TweenAction end) { return AnimateArcRadius(p, Color{1, 1, 1, 1}, 40.0f, 4.0f, end); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* first = pool.Spawn(pieceTemplate).GetComponent<MovingCircle>();
    ASSERT_NE(first, nullptr);
    first->SetStdColor({1, 0, 0, 1});
    first->CircleMesh().innerRadius = 32.0f;
    int ends = 0;
    // The second argument ties the routine to the piece's object as well as to the owner. That
    // link is what lets despawning the piece end a tween that the controller started.
    Frame([&] { owner->StartRoutine(c.make(*first, [&] { ++ends; }), first->Owner()); });
    Frame();
    Frame();
    // Shows that the tween is really in progress; otherwise the zero after the despawn would prove
    // nothing.
    ASSERT_EQ(engine.scene.Routines().CountTargeting(&first->Owner()), 1);

    pool.Despawn(first);
    EXPECT_EQ(engine.scene.Routines().CountTargeting(&first->Owner()), 0) << "the tween went with its piece";
    auto* next = pool.Spawn(pieceTemplate).GetComponent<MovingCircle>();
    ASSERT_EQ(next, first) << "the pool hands the same object out again";
    // Gives the reused piece values that neither tween would produce, so a leftover step shows as
    // a change of colour or radius.
    next->SetStdColor({0, 1, 0, 1});
    next->CircleMesh().innerRadius = 20.0f;
    // Sixty frames exceed the full length of both tweens, so their end steps would have fallen
    // within this wait too.
    for (int k = 0; k < 60; ++k) Frame();
    EXPECT_TRUE(SameColor(next->StdColor(), {0, 1, 0, 1}));
    EXPECT_EQ(next->CircleMesh().innerRadius, 20.0f);
    EXPECT_EQ(ends, 0) << "a stopped tween never runs its end";
    EXPECT_TRUE(pool.IsSpawned(next->Owner()));
    pool.Despawn(next);
  }
}

TEST_F(BoardTweensTest, RadiusFliesOutFadingAndEndsAsItsCompletionExpects) {
  struct Case {
    const char* name;
    float target;
    bool withCompletion;
    int flightFrames;  // steps after the first visible one until the target is reached
  };
  // At speed 4 the flight lasts 60 / 4 = 15 frames. A target of 50.02 counts as reached from the
  // start radius of 50, so the first visible step is already the end step.
  const Case cases[] = {
      {"with a completion", 70.0f, true, 15},
      {"without a completion", 70.0f, false, 15},
      {"target already reached, with a completion", 50.02f, true, 0},
      {"target already reached, without a completion", 50.02f, false, 0},
  };
  // Its alpha of 0.5 differs from the full alpha expected at the start of the flight, which shows
  // that the tween replaces the alpha it is given.
  const Color startColor{0.2f, 0.4f, 0.6f, 0.5f};
  const Color before{0.9f, 0.8f, 0.7f, 1.0f};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    completions = 0;
    BuildCircleMesh& mesh = piece->CircleMesh();
    mesh.innerRadius = 50.0f;
    piece->SetStdColor(before);
    Frame([&] {
      owner->StartRoutine(AnimateArcRadius(*piece, startColor, c.target, 4.0f, c.withCompletion ? countCompletion : nullptr));
      EXPECT_TRUE(SameColor(piece->StdColor(), before)) << "untouched inside the starting call";
      EXPECT_EQ(mesh.innerRadius, 50.0f);
    });
    Frame();
    // The flight clock starts here, one frame after the starting call, because that call leaves
    // the piece untouched.
    const double flightStart = Now();
    if (c.flightFrames > 0) {
      EXPECT_TRUE(SameColor(piece->StdColor(), startColor.WithAlpha(1.0f))) << "the start colour at full alpha";
      EXPECT_EQ(mesh.innerRadius, 50.0f);
    }
    for (int k = 1; k <= c.flightFrames; ++k) {
      Frame();
      SCOPED_TRACE("flight frame " + std::to_string(k));
      // Alpha falls as the radius grows. On flight frame 5 a third of the time has passed, so the
      // radius is 50 + 20 / 3 = 56.67 and alpha is 0.667.
      const double r = 50.0 + (c.target - 50.0) * std::min(1.0, 4.0 * (Now() - flightStart));
      EXPECT_NEAR(mesh.innerRadius, r, 1e-4);
      EXPECT_NEAR(piece->StdColor().a, 1.0 - (r - 50.0) / (c.target - 50.0), 1e-5);
      EXPECT_TRUE(SameColor(piece->StdColor().WithAlpha(1.0f), startColor.WithAlpha(1.0f)));
    }
    if (c.flightFrames > 0) {
      EXPECT_EQ(mesh.innerRadius, c.target);
      // Arrival and end step are separate frames. With no flight the end step has already run in
      // the frame above, so no extra one is taken.
      Frame();
    }
    // The end step: invisible.
    EXPECT_TRUE(SameColor(piece->StdColor(), startColor.WithAlpha(0.0f)));
    EXPECT_FALSE(std::isnan(piece->StdColor().a));
    EXPECT_EQ(completions, 0);
    if (c.withCompletion) {
      EXPECT_EQ(mesh.innerRadius, 50.0f) << "back at its start radius, one frame before the completion";
      EXPECT_EQ(Running(), 1);
      Frame();
      EXPECT_EQ(completions, 1);
      EXPECT_EQ(mesh.innerRadius, 50.0f);
    } else {
      // Without a completion the radius is not put back; the piece stays invisible at its target.
      EXPECT_EQ(mesh.innerRadius, c.target);
    }
    EXPECT_EQ(Running(), 0);
    // One more frame shows that nothing runs after the end: the radius holds and the completion is
    // not called twice.
    Frame();
    EXPECT_EQ(mesh.innerRadius, c.withCompletion ? 50.0f : c.target);
    EXPECT_EQ(completions, c.withCompletion ? 1 : 0);
  }
}

// What a restart does first: every tween of the controller stops where it is.
TEST_F(BoardTweensTest, StoppingTheOwnersRoutinesFreezesEveryTween) {
  RotatingCircle& fading = MakeRing("Fading Ring");
  MovingCircle& flying = MakePiece("Flying Piece");
  // Lets the two new objects start before they are used, as SetUp does for the shared ones.
  Frame();
  bool animating = true;
  ring->Owner().SetLocalScale(glm::vec3(1.0f));
  piece->CircleMesh().endAngle = 0.0f;
  fading.SetStdColor({1, 0, 0, 1});
  flying.CircleMesh().innerRadius = 50.0f;
  Frame([&] {
    owner->StartRoutine(AnimateCircleScale(*ring, 0.0f, 3.0f, countCompletion));
    owner->StartRoutine(AnimateArcAngle(piece->CircleMesh(), 80.0f, 3.0f, &animating));
    owner->StartRoutine(AnimateCircleColor(fading, 3.0f, Color{0, 0, 1, 1}));
    owner->StartRoutine(AnimateArcRadius(flying, Color{0, 1, 0, 1}, 70.0f, 4.0f, countCompletion));
  });
  // Six frames fall inside all four tweens, the shortest flight being 15. By then the scale is
  // about 0.7 and the angle about 24, clearly between start and target.
  for (int k = 0; k < 6; ++k) Frame();
  ASSERT_EQ(Running(), 4);
  Frame([&] { owner->StopAllRoutines(); });
  EXPECT_EQ(Running(), 0);

  // Taken after the stopping frame, so the comparisons below do not depend on how far each tween
  // had got, only on nothing moving from here on.
  const glm::vec3 scale = ring->Owner().LocalScale();
  const float angle = piece->CircleMesh().endAngle;
  const Color colour = fading.StdColor();
  const float radius = flying.CircleMesh().innerRadius;
  const Color pieceColour = flying.StdColor();
  EXPECT_GT(scale.x, 0.0f);
  EXPECT_LT(scale.x, 1.0f);
  EXPECT_GT(angle, 0.0f);
  EXPECT_LT(angle, 80.0f);
  EXPECT_GT(radius, 50.0f);
  EXPECT_LT(radius, 70.0f);
  // Long enough for all four to have finished had they kept running, which would have changed the
  // values and raised the completion count.
  for (int k = 0; k < 40; ++k) Frame();
  EXPECT_EQ(ring->Owner().LocalScale(), scale);
  EXPECT_EQ(piece->CircleMesh().endAngle, angle);
  EXPECT_TRUE(SameColor(fading.StdColor(), colour));
  EXPECT_EQ(flying.CircleMesh().innerRadius, radius);
  EXPECT_TRUE(SameColor(flying.StdColor(), pieceColour));
  EXPECT_EQ(completions, 0);
  EXPECT_TRUE(animating) << "a stopped angle tween never clears the flag";
}

}  // namespace
}  // namespace ovl::test
