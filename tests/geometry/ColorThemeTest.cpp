// The colour theme: stepping through the random order, redrawing it, position fading and the
// colour distance the tweens stop on.

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/Color.h"
#include "engine/Engine.h"
#include "engine/Random.h"
#include "geometry/ColorTheme.h"

namespace ovl::test {
namespace {

// Drives a theme with a four-colour palette and compares its colours with ones blended here from
// the order it drew. Blend is a straight line from one colour to the other on all four channels,
// worked in double and rounded to float at the end, with t = 0 giving the first and t = 1 the
// second. A reset draws the order, after which each step moves along a pair of its entries. The
// tests copy or reseed the engine's generator to tell whether a call drew random numbers, so the
// order of draws matters to them.
Color Blend(const Color& from, const Color& to, double t) {
  auto mix = [t](float x, float y) { return static_cast<float>(x + (static_cast<double>(y) - x) * t); };
  return {mix(from.r, to.r), mix(from.g, to.g), mix(from.b, to.b), mix(from.a, to.a)};
}

// Every entry of `order` is a palette entry, and each palette entry appears once.
::testing::AssertionResult IsPermutationOf(const std::vector<Color>& order, const std::vector<Color>& palette) {
  // With equal sizes, matching each entry to a palette entry not yet taken is enough to prove a
  // permutation. Red, red against red, green fails at the second red, because the only red is
  // already taken.
  if (order.size() != palette.size()) return ::testing::AssertionFailure() << "order has " << order.size() << " entries";
  std::vector<bool> taken(palette.size(), false);
  for (const Color& c : order) {
    bool found = false;
    for (std::size_t i = 0; i < palette.size() && !found; ++i) {
      // Exact comparison works because the order holds plain copies of palette colours, not
      // blended ones.
      if (!taken[i] && palette[i] == c) {
        taken[i] = true;
        found = true;
      }
    }
    if (!found) return ::testing::AssertionFailure() << "an entry of the order is not a free palette entry";
  }
  return ::testing::AssertionSuccess();
}

class ColorThemeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fixed seed makes the shuffled order the same on every run. The tests still read the order
    // back from the theme instead of assuming it.
    engine.random.Seed(2024);
    // Channel values that blend exactly at the steps used below.
    theme.rotatingCirclesColor = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}};
    theme.movingArcColor = {{1, 1, 1, 1}};
    theme.endColor = {0.1f, 0.2f, 0.3f, 1.0f};
  }
  // The theme's pair and step, read back through its properties.
  void ExpectState(int prev, int front, int step) const {
    EXPECT_EQ(theme.PrevColorIndex(), prev);
    EXPECT_EQ(theme.FrontColorIndex(), front);
    EXPECT_EQ(theme.ColorInterIndex(), step);
  }

  Engine engine;
  ColorTheme theme;
};

TEST_F(ColorThemeTest, StepsThirteenTimesPerPairAfterAReset) {
  struct Row {
    int calls;  // MoveToNextColor(false) calls since the reset
    int prev;
    int front;
    int step;
  };
  // The rows must be sorted by calls, because the loop below continues from the previous row. With
  // 13 steps per pair, prev is calls / 13 and step is calls % 13: 25 calls give pair 1 and step
  // 12.
  const Row rows[] = {
      {0, 0, 1, 0}, {1, 0, 1, 1}, {6, 0, 1, 6}, {12, 0, 1, 12}, {13, 1, 2, 0},
      {25, 1, 2, 12}, {26, 2, 3, 0}, {38, 2, 3, 12},
  };
  theme.MoveToNextColor(true);
  ASSERT_TRUE(IsPermutationOf(theme.RandomisedColors(), theme.rotatingCirclesColor));
  const std::vector<Color> order = theme.RandomisedColors();
  // Copying the generator keeps its state at this point. If stepping drew nothing, the copy and
  // the original still return the same next number.
  const Random beforeSteps = engine.random;
  int calls = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE("after " + std::to_string(row.calls) + " calls");
    for (; calls < row.calls; ++calls) theme.MoveToNextColor(false);
    ExpectState(row.prev, row.front, row.step);
    const Color expected = Blend(order[static_cast<std::size_t>(row.prev)], order[static_cast<std::size_t>(row.front)],
                                 row.step / 12.0);
    EXPECT_TRUE(SameColor(theme.GetCircleColor(), expected, 1e-6f));
  }
  EXPECT_EQ(theme.RandomisedColors(), order) << "stepping within an order never redraws it";
  Random copy = beforeSteps;
  EXPECT_EQ(engine.random.Range(0, 1 << 30), copy.Range(0, 1 << 30)) << "stepping draws no random numbers";
}

TEST_F(ColorThemeTest, LandmarksOfTheFirstPair) {
  theme.MoveToNextColor(true);
  const std::vector<Color> order = theme.RandomisedColors();
  EXPECT_TRUE(SameColor(theme.GetCircleColor(), order[0]));
  for (int i = 0; i < 6; ++i) theme.MoveToNextColor(false);
  const Color midpoint{(order[0].r + order[1].r) / 2, (order[0].g + order[1].g) / 2, (order[0].b + order[1].b) / 2, 1};
  EXPECT_TRUE(SameColor(theme.GetCircleColor(), midpoint));
  for (int i = 0; i < 6; ++i) theme.MoveToNextColor(false);
  EXPECT_TRUE(SameColor(theme.GetCircleColor(), order[1]));
  theme.MoveToNextColor(false);
  ExpectState(1, 2, 0);
  // Step 12 of one pair and step 0 of the next show the same entry, so a colour at the join lasts
  // for two calls and there is no jump.
  EXPECT_TRUE(SameColor(theme.GetCircleColor(), order[1]));
}

TEST_F(ColorThemeTest, UsingUpTheOrderDrawsANewOneAndRunsFromItsLastEntryToItsFirst) {
  theme.MoveToNextColor(true);
  // 38 calls are two full pairs of 13 plus 12 more, which leaves the theme on the last step of the
  // last pair.
  for (int i = 0; i < 38; ++i) theme.MoveToNextColor(false);
  ExpectState(2, 3, 12);
  const Random beforeRedraw = engine.random;
  theme.MoveToNextColor(false);  // the 39th: pair (3, 4) would start, but there is no entry 4
  ExpectState(3, 0, 0);
  ASSERT_TRUE(IsPermutationOf(theme.RandomisedColors(), theme.rotatingCirclesColor));
  Random notRedrawn = beforeRedraw;
  EXPECT_NE(engine.random.Range(0, 1 << 30), notRedrawn.Range(0, 1 << 30)) << "a new order was drawn";
  const std::vector<Color> order = theme.RandomisedColors();
  // The indices 3 and 0 now refer to the new order, so the colour starts from that order's last
  // entry, whatever the old order ended on.
  EXPECT_TRUE(SameColor(theme.GetCircleColor(), order[3]));
  for (int i = 0; i < 12; ++i) theme.MoveToNextColor(false);
  EXPECT_TRUE(SameColor(theme.GetCircleColor(), order[0]));
  theme.MoveToNextColor(false);
  ExpectState(0, 1, 0);
  // Moving on from the closing pair to (0, 1) keeps the order; only running past its end draws
  // another.
  EXPECT_EQ(theme.RandomisedColors(), order);
}

TEST_F(ColorThemeTest, FirstStepOfAnUnstartedThemeIsAReset) {
  // Both copies are taken before any step, so each is unstarted. Seeding with the same number
  // before each call lets the two orders be compared directly.
  ColorTheme stepped = theme;
  ColorTheme reset = theme;
  engine.random.Seed(99);
  stepped.MoveToNextColor(false);
  engine.random.Seed(99);
  reset.MoveToNextColor(true);
  EXPECT_EQ(stepped.PrevColorIndex(), 0);
  EXPECT_EQ(stepped.FrontColorIndex(), 1);
  EXPECT_EQ(stepped.ColorInterIndex(), 0);
  EXPECT_TRUE(IsPermutationOf(stepped.RandomisedColors(), theme.rotatingCirclesColor));
  EXPECT_EQ(stepped.RandomisedColors(), reset.RandomisedColors());
  // Once started, the same call steps.
  stepped.MoveToNextColor(false);
  EXPECT_EQ(stepped.ColorInterIndex(), 1);
  // And a forced reset in the middle starts over at the first pair.
  for (int i = 0; i < 20; ++i) stepped.MoveToNextColor(false);
  stepped.MoveToNextColor(true);
  EXPECT_EQ(stepped.PrevColorIndex(), 0);
  EXPECT_EQ(stepped.FrontColorIndex(), 1);
  EXPECT_EQ(stepped.ColorInterIndex(), 0);
}

// Position 10 is the outermost: the ring's colour darkened by a tenth and made opaque; each
// step inwards goes a tenth of the way to the end colour, which position 0 reaches.
TEST_F(ColorThemeTest, ColourFromIndexFadesTowardsTheEndColourInwards) {
  // Half-transparent palette colours make the forced opacity visible: with alpha 1 throughout, the
  // result could not tell whether alpha was replaced or kept.
  for (Color& c : theme.rotatingCirclesColor) c.a = 0.5f;
  theme.MoveToNextColor(true);
  const std::vector<Color> order = theme.RandomisedColors();
  EXPECT_FLOAT_EQ(theme.GetCircleColor().a, 0.5f) << "the ring colour keeps the palette's alpha";

  struct Row {
    int prev;
    int front;
    int step;
    int pos;
    double towardsEnd;
  };
  // The share of the end colour is (10 - pos) / 10, held between 0 and 1. Position 5 gives 0.5,
  // positions 11 and 15 stay at 0, and -1 stays at 1.
  const Row rows[] = {
      {0, 1, 0, 10, 0.0}, {0, 1, 6, 10, 0.0}, {2, 3, 12, 10, 0.0}, {0, 1, 6, 9, 0.1}, {0, 1, 6, 5, 0.5},
      {0, 1, 6, 0, 1.0},  {0, 1, 6, 11, 0.0}, {0, 1, 6, 15, 0.0},  {0, 1, 6, -1, 1.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("pair (" + std::to_string(row.prev) + ", " + std::to_string(row.front) + ") step " +
                 std::to_string(row.step) + " at position " + std::to_string(row.pos));
    const Color ring = Blend(order[static_cast<std::size_t>(row.prev)], order[static_cast<std::size_t>(row.front)],
                             row.step / 12.0);
    const Color darker{0.9f * ring.r, 0.9f * ring.g, 0.9f * ring.b, 1.0f};
    // For a ring red of 1 at position 5, the darkened value is 0.9 and the end colour's red is
    // 0.1, so halfway is 0.5.
    const Color expected = Blend(darker, theme.endColor, row.towardsEnd);
    // Pair and step are passed in, so rows can ask for pair (2, 3) while the theme itself still
    // stands at the start of its first pair.
    EXPECT_TRUE(SameColor(theme.GetColorFromIndex(row.prev, row.front, row.step, row.pos), expected, 1e-6f));
  }
}

TEST(ColorDistanceTest, MeasuresRedGreenAndBlueOnly) {
  struct Row {
    Color first;
    Color second;
    float distance;
  };
  // The distance is the straight-line one: differences of 0.3 and 0.4 give the root of 0.09 +
  // 0.16, which is 0.5. Swapping the two colours must not change it, and rows with unequal alpha
  // show that alpha adds nothing.
  const Row rows[] = {
      {{0.2f, 0.4f, 0.6f, 1.0f}, {0.2f, 0.4f, 0.6f, 0.0f}, 0.0f},
      {{0, 0, 0, 1}, {1, 1, 1, 1}, std::sqrt(3.0f)},
      {{0.3f, 0.4f, 0.0f, 0.0f}, {0, 0, 0, 1}, 0.5f},
      {{0, 0, 0, 1}, {0.3f, 0.4f, 0.0f, 0.0f}, 0.5f},
      {{0, 0, 1, 1}, {0, 0, 0, 1}, 1.0f},
      {{0, 0.5f, 0, 0.3f}, {0, 0, 0, 0.9f}, 0.5f},
  };
  for (const Row& row : rows) {
    EXPECT_NEAR(ColorTheme::ColorDistance(row.first, row.second), row.distance, 1e-6f);
  }
}

}  // namespace
}  // namespace ovl::test
