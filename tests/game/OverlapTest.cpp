// The overlap test of a tap: what is cut off, what survives, the pieces it leaves, and the streak
// of clean taps that raises the chime and lets the arc grow back.

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/GameFixture.h"

namespace ovl::test {
namespace {

float Wrap360(float degrees) {
  float r = std::fmod(degrees, 360.0f);
  if (r < 0.0f) r += 360.0f;
  return r;
}

// Angles compared on the circle, so 359.9995 and 0 are equal.
::testing::AssertionResult SameAngle(float actual, float expected) {
  float d = Wrap360(actual - expected);
  if (d > 180.0f) d -= 360.0f;
  if (std::fabs(d) < 1e-3f) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << actual << " is not " << expected << " (off by " << d << ")";
}

struct OverlapCase {
  const char* name;
  float ringRotation;  // the ring's solid part is 0..280, its gap 80 degrees
  float arcRotation;   // the 80-degree arc's counter-clockwise end on screen
  bool success;
  float arcSize;      // after the tap
  float arcRelative;  // the arc's rotation relative to the ring at the tap (success only)
  float lastCircleAngle;
  float flySize;  // 0: no flying piece
  float flyRelative;
  float fillSize;  // 0: no fill piece
  float fillRelative;
  std::vector<std::string> sounds;  // the first requests of the tap
};

const std::vector<std::string> CLEAN{"IncreasePitch"};
const std::vector<std::string> CUT{"ResetPitch", "PlayCircleMoved"};

class OverlapTest : public GameFixture {
 protected:
  const SilentAudioDevice& Device() const { return dynamic_cast<const SilentAudioDevice&>(*engine->audio); }
  // The perfect-hit clips the players were asked to play, in order.
  std::vector<std::string> PerfectHitsPlayed() const {
    std::vector<std::string> clips;
    for (const std::string& request : Device().Requests()) {
      if (request.starts_with("play Sound/Perfect_hit_")) clips.push_back(request.substr(request.size() - 2));
    }
    return clips;
  }
  std::vector<std::string> TapAndListen(float offset) {
    const std::uint64_t frame = FrameCount();
    TapAligned(offset);
    std::vector<std::string> sounds = AudioSince(frame);
    SettleBoard();
    return sounds;
  }
};

class OverlapCaseTest : public OverlapTest, public ::testing::WithParamInterface<OverlapCase> {};

TEST_P(OverlapCaseTest, CutsAndPiecesFollowTheOverhang) {
  const OverlapCase& c = GetParam();
  Launch();
  StartRound();
  RotatingCircle& ring = CurrentRing();
  ASSERT_EQ(ring.CircleMesh().endAngle, 280.0f);
  ASSERT_EQ(Arc().CircleMesh().endAngle, 80.0f);
  ring.Owner().SetLocalRotationZ(c.ringRotation);
  Arc().Owner().SetWorldRotationZ(c.arcRotation);
  const std::uint64_t frame = FrameCount();
  Tap();

  EXPECT_EQ(Data().CurrentScore(), c.success ? 1 : 0);
  EXPECT_EQ(C().CurrentParentIndex(), c.success ? 8 : 9);
  EXPECT_NEAR(Arc().CircleMesh().endAngle, c.arcSize, 1e-3f);
  EXPECT_NEAR(C().LastCircleAngle(), c.lastCircleAngle, 1e-3f);
  if (c.success) {
    // The arc waits off the board with the placement the test left it.
    EXPECT_TRUE(SameAngle(Arc().Owner().WorldRotationZ() - c.ringRotation, c.arcRelative));
    // The next ring's gap is what survived.
    EXPECT_NEAR(Ring(8).CircleMesh().endAngle, c.lastCircleAngle, 1e-3f);
  } else {
    EXPECT_TRUE(Ui().ShowsContinue());
    EXPECT_FALSE(Ring(8).Owner().ActiveSelf());
  }

  const std::vector<MovingCircle*>& flying = C().CutFlyEffects();
  ASSERT_EQ(flying.size(), c.flySize > 0.0f ? 1u : 0u);
  if (!flying.empty()) {
    const MovingCircle& piece = *flying.front();
    EXPECT_NEAR(piece.CircleMesh().endAngle, c.flySize, 1e-3f);
    EXPECT_NEAR(piece.CircleMesh().innerRadius, C().MaxRadiusIndex(), 1e-4f);  // not yet on its way
    EXPECT_TRUE(SameAngle(piece.Owner().WorldRotationZ() - c.ringRotation, c.flyRelative));
    ASSERT_NE(piece.Owner().Parent(), nullptr);
    EXPECT_EQ(piece.Owner().Parent()->Name(), "Circles Container");
    EXPECT_FALSE(piece.CanRotate());
  }

  const std::vector<MovingCircle*> fills = C().PiecesOn(ring);
  ASSERT_EQ(fills.size(), c.fillSize > 0.0f ? 1u : 0u);
  EXPECT_EQ(C().CutEffects().size(), fills.size());
  if (!fills.empty()) {
    const MovingCircle& piece = *fills.front();
    EXPECT_NEAR(piece.CircleMesh().endAngle, c.fillSize, 1e-3f);
    EXPECT_NEAR(piece.CircleMesh().innerRadius, C().MaxRadiusIndex(), 1e-4f);
    EXPECT_TRUE(SameAngle(piece.Owner().LocalRotationZ(), c.fillRelative));
    EXPECT_NEAR(piece.Owner().LocalPosition().z, -0.5f, 1e-6f);
    EXPECT_FALSE(piece.CanRotate());
  }

  const std::vector<std::string> sounds = AudioSince(frame);
  ASSERT_GE(sounds.size(), c.sounds.size());
  EXPECT_EQ(std::vector<std::string>(sounds.begin(), sounds.begin() + static_cast<long>(c.sounds.size())), c.sounds);
  if (c.success) {
    EXPECT_EQ(sounds.size(), c.sounds.size());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OverlapCaseTest,
    ::testing::Values(
        OverlapCase{"Exact", 0, 80, true, 80, 80, 280, 0, 0, 88, 84, CLEAN},
        OverlapCase{"ThreeOverTheCounterClockwiseEdge", 0, 83, true, 80, 83, 280, 0, 0, 88, 84, CLEAN},
        OverlapCase{"FourOverIsStillForgiven", 0, 84, true, 80, 84, 280, 0, 0, 88, 84, CLEAN},
        OverlapCase{"FourOverTheClockwiseEdge", 0, 76, true, 80, 76, 280, 0, 0, 88, 84, CLEAN},
        OverlapCase{"TenOverTheCounterClockwiseEdge", 0, 90, true, 70, 80, 290, 10, 90, 72, 82, CUT},
        OverlapCase{"TenOverTheClockwiseEdge", 0, 70, true, 70, 70, 290, 10, 0, 72, 68, CUT},
        OverlapCase{"GapAcrossTwelveOClock", 350, 75, true, 75, 80, 285, 5, 85, 77, 82, CUT},
        OverlapCase{"ExactlyTwoDegreesSurvive", 0, 158, true, 2, 80, 358, 78, 158, 4, 82, CUT},
        OverlapCase{"LessThanTwoDegreesIsAMiss", 0, 158.5f, false, 0, 0, -1, 80, 158.5f, 0, 0, CUT}),
    [](const ::testing::TestParamInfo<OverlapCase>& p) { return std::string(p.param.name); });

TEST_P(OverlapCaseTest, TheTestReportsWhetherTheArcMovesOn) {
  const OverlapCase& c = GetParam();
  Launch();
  StartRound();
  RotatingCircle& ring = CurrentRing();
  ring.Owner().SetLocalRotationZ(c.ringRotation);
  Arc().Owner().SetWorldRotationZ(c.arcRotation);
  bool changeCircle = !c.success;
  Inside().CheckMovingCollision(ring, changeCircle);
  EXPECT_EQ(changeCircle, c.success);
  EXPECT_NEAR(Arc().CircleMesh().endAngle, c.arcSize, 1e-3f);
  EXPECT_NEAR(C().LastCircleAngle(), c.lastCircleAngle, 1e-3f);
  if (c.success) {
    // Still riding the ring, so its own rotation is the one relative to the ring.
    EXPECT_EQ(Arc().Owner().Parent(), &ring.Owner());
    EXPECT_TRUE(SameAngle(Arc().Owner().LocalRotationZ(), c.arcRelative));
  }
  // The test itself scores nothing and does not step the board.
  EXPECT_EQ(Data().CurrentScore(), 0);
  EXPECT_EQ(C().CurrentParentIndex(), 9);
}

TEST_F(OverlapTest, InTheTutorialNothingIsEverCut) {
  Launch();
  Press("helpButton");
  ASSERT_TRUE(C().IsTutorial());
  RotatingCircle& ring = CurrentRing();
  ring.Owner().SetLocalRotationZ(0.0f);
  for (const float arcRotation : {90.0f, 70.0f, 158.5f, 200.0f}) {
    SCOPED_TRACE(arcRotation);
    Arc().Owner().SetWorldRotationZ(arcRotation);
    bool changeCircle = false;
    Inside().CheckMovingCollision(ring, changeCircle);
    EXPECT_TRUE(changeCircle);
    EXPECT_EQ(Arc().CircleMesh().endAngle, 80.0f);
    EXPECT_TRUE(SameAngle(Arc().Owner().WorldRotationZ(), arcRotation));
    EXPECT_EQ(C().LastCircleAngle(), 280.0f);
    EXPECT_TRUE(C().CutFlyEffects().empty());
  }
}

struct StreakCase {
  float firstCut;  // cut off before the streak, to start it with a smaller arc
  float size;
  bool grows;
  float grownTo;
};

class StreakTest : public OverlapTest, public ::testing::WithParamInterface<StreakCase> {};

TEST_P(StreakTest, EveryThirdCleanTapGrowsTheArcUpToEighty) {
  const StreakCase& c = GetParam();
  Launch();
  StartRound();
  if (c.firstCut > 0.0f) {
    TapAligned(c.firstCut);
    SettleBoard();
  }
  ASSERT_NEAR(Arc().CircleMesh().endAngle, c.size, 1e-3f);
  ASSERT_NEAR(CurrentRing().CircleMesh().endAngle, 360.0f - c.size, 1e-3f);
  EXPECT_EQ(TapAndListen(0.0f), CLEAN);
  EXPECT_EQ(C().NoCorrectTaps(), 1);
  EXPECT_EQ(TapAndListen(0.0f), CLEAN);
  EXPECT_EQ(C().NoCorrectTaps(), 2);
  EXPECT_NEAR(Arc().CircleMesh().endAngle, c.size, 1e-3f);
  EXPECT_EQ(TapAndListen(0.0f), c.grows ? std::vector<std::string>{"PlayGrowing"} : CLEAN);
  EXPECT_EQ(C().NoCorrectTaps(), 0);
  EXPECT_NEAR(Arc().CircleMesh().endAngle, c.grownTo, 1e-3f);
  EXPECT_NEAR(C().LastCircleAngle(), 360.0f - c.grownTo, 1e-3f);
  // The ring that came in after the growing tap already has the larger gap.
  EXPECT_NEAR(CurrentRing().CircleMesh().endAngle, 360.0f - c.grownTo, 1e-3f);
  EXPECT_LE(Arc().CircleMesh().endAngle, 80.0f);
}

INSTANTIATE_TEST_SUITE_P(FromSize, StreakTest,
                         ::testing::Values(StreakCase{20, 60, true, 72}, StreakCase{10, 70, true, 80},
                                           StreakCase{0, 80, false, 80}),
                         [](const ::testing::TestParamInfo<StreakCase>& p) {
                           return "Arc" + std::to_string(static_cast<int>(p.param.size));
                         });

TEST_F(OverlapTest, GrowingFromSeventyLandsOnExactlyEighty) {
  Launch();
  StartRound();
  TapAligned(10.0f);
  SettleBoard();
  for (int i = 0; i < 3; ++i) TapAndListen(0.0f);
  EXPECT_EQ(Arc().CircleMesh().endAngle, 80.0f);
  EXPECT_EQ(C().LastCircleAngle(), 280.0f);
}

TEST_F(OverlapTest, PerfectHitsClimbThreeClipsAndACutStartsTheStreakAgain) {
  Launch();
  StartRound();
  struct TapStep {
    float offset;
    std::vector<std::string> sounds;
    int pitchIndexAfter;
  };
  const std::vector<TapStep> taps = {
      {0, CLEAN, 1}, {0, CLEAN, 2}, {0, CLEAN, 2},  // the third at 80 degrees only chimes
      {0, CLEAN, 2}, {10, CUT, 0},  {0, CLEAN, 1},
      {0, CLEAN, 2}, {0, {"PlayGrowing"}, 2},  // the third clean tap since the cut
  };
  for (std::size_t i = 0; i < taps.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(TapAndListen(taps[i].offset), taps[i].sounds);
    EXPECT_EQ(Audio().CurrentTapPitchIndex(), taps[i].pitchIndexAfter);
  }
  EXPECT_EQ(PerfectHitsPlayed(), (std::vector<std::string>{"01", "02", "03", "03", "01", "02"}));
  EXPECT_EQ(Arc().CircleMesh().endAngle, 80.0f);
  EXPECT_EQ(Data().CurrentScore(), static_cast<int>(taps.size()));
}

}  // namespace
}  // namespace ovl::test
