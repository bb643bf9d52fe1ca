// The rule of a drop on its own, without a game: the overhangs, what is cut, what is left,
// a miss and a clean drop, for the angles worked out by hand.

#include <gtest/gtest.h>

#include <string>

#include "game/DropRule.h"

namespace ovl {
namespace {

struct DropCase {
  const char* name;
  float ringRotation;
  float ringEndAngle;
  float arcRotation;
  float arcEndAngle;
  bool cuts;
  float overhangCcw;
  float overhangCw;
  float cutCcw;
  float cutCw;
  float arcLeft;
  bool miss;
  bool clean;
};

class DropRuleTest : public ::testing::TestWithParam<DropCase> {};

TEST_P(DropRuleTest, CutsWhatHangsOverByMoreThanFourDegrees) {
  const DropCase& c = GetParam();
  const DropResult drop = ResolveDrop({c.ringRotation, c.ringEndAngle, c.arcRotation, c.arcEndAngle}, c.cuts);
  EXPECT_NEAR(drop.overhangCcw, c.overhangCcw, 1e-3f);
  EXPECT_NEAR(drop.overhangCw, c.overhangCw, 1e-3f);
  EXPECT_NEAR(drop.cutCcw, c.cutCcw, 1e-3f);
  EXPECT_NEAR(drop.cutCw, c.cutCw, 1e-3f);
  EXPECT_NEAR(drop.arcLeft, c.arcLeft, 1e-3f);
  EXPECT_EQ(drop.miss, c.miss);
  EXPECT_EQ(drop.clean, c.clean);
}

// A ring of 280 degrees (gap 80) at rotation 0 has its gap from 0 to 80; an 80-degree arc at
// rotation 80 fills it exactly.
INSTANTIATE_TEST_SUITE_P(
    Cases, DropRuleTest,
    ::testing::Values(
        DropCase{"Exact", 0, 280, 80, 80, true, 0, 0, 0, 0, 80, false, true},
        DropCase{"ThreeOverTheCounterClockwiseEdge", 0, 280, 83, 80, true, 3, -3, 0, 0, 80, false, true},
        DropCase{"FourOverIsStillForgiven", 0, 280, 84, 80, true, 4, -4, 0, 0, 80, false, true},
        DropCase{"FourOverTheClockwiseEdge", 0, 280, 76, 80, true, -4, 4, 0, 0, 80, false, true},
        DropCase{"TenOverTheCounterClockwiseEdge", 0, 280, 90, 80, true, 10, -10, 10, 0, 70, false, false},
        DropCase{"TenOverTheClockwiseEdge", 0, 280, 70, 80, true, -10, 10, 0, 10, 70, false, false},
        DropCase{"GapAcrossTwelveOClock", 350, 280, 75, 80, true, 5, -5, 5, 0, 75, false, false},
        DropCase{"ArcRotationPastAFullTurn", 0, 280, 450, 80, true, 10, -10, 10, 0, 70, false, false},
        DropCase{"NegativeRotations", -360, 280, -280, 80, true, 0, 0, 0, 0, 80, false, true},
        DropCase{"ExactlyTwoDegreesSurvive", 0, 280, 158, 80, true, 78, -78, 78, 0, 2, false, false},
        DropCase{"LessThanTwoDegreesIsAMiss", 0, 280, 158.5f, 80, true, 78.5f, -78.5f, 78.5f, 0, 1.5f, true, false},
        DropCase{"ATinyArcInItsGapIsStillAMiss", 0, 358.5f, 1.5f, 1.5f, true, 0, 0, 0, 0, 1.5f, true, true},
        // An arc wider than the gap (60 degrees, 0 to 60) is cut on both sides.
        DropCase{"WiderThanTheGapIsCutOnBothSides", 0, 300, 70, 80, true, 10, 10, 10, 10, 60, false, false},
        DropCase{"TheTutorialCutsNothing", 0, 280, 90, 80, false, 10, -10, 0, 0, 80, false, true},
        DropCase{"TheTutorialStillMissesWithoutAnArc", 0, 280, 80, 0, false, 0, -80, 0, 0, 0, true, true}),
    [](const ::testing::TestParamInfo<DropCase>& p) { return std::string(p.param.name); });

TEST(DropAngleTest, NormalisingLeavesZeroTo360AloneAndWrapsTheRest) {
  EXPECT_EQ(NormalizeTestAngle(0.0f), 0.0f);
  EXPECT_EQ(NormalizeTestAngle(360.0f), 360.0f);
  EXPECT_EQ(NormalizeTestAngle(370.0f), 10.0f);
  EXPECT_EQ(NormalizeTestAngle(720.0f), 0.0f);
  EXPECT_EQ(NormalizeTestAngle(-10.0f), 350.0f);
  EXPECT_EQ(NormalizeTestAngle(-370.0f), 350.0f);
}

TEST(DropAngleTest, TheShortestDifferenceIsPositiveCounterClockwise) {
  EXPECT_EQ(ShortestDifference(350.0f, 10.0f), 20.0f);
  EXPECT_EQ(ShortestDifference(10.0f, 350.0f), -20.0f);
  EXPECT_EQ(ShortestDifference(0.0f, 180.0f), 180.0f);
  EXPECT_EQ(ShortestDifference(0.0f, -180.0f), 180.0f);
  EXPECT_EQ(ShortestDifference(0.0f, 181.0f), -179.0f);
  EXPECT_EQ(ShortestDifference(360.0f, 0.0f), 0.0f);
}

}  // namespace
}  // namespace ovl
