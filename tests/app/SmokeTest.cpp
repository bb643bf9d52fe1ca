/*
 * Launches the game, starts a round and makes one aligned tap, checking score and slot at once and
 * the arc's new parent after SettleBoard().
 */
#include "tests/support/GameFixture.h"

namespace ovl::test {
namespace {

class SmokeTest : public GameFixture {};

TEST_F(SmokeTest, CleanTapScoresAndStepsTheBoard) {
  Launch();
  StartRound();
  ASSERT_FALSE(C().IsGameOver());
  TapAligned(0.0f);
  EXPECT_EQ(Data().CurrentScore(), 1);
  EXPECT_EQ(C().CurrentParentIndex(), 8);
  SettleBoard();
  EXPECT_FALSE(C().IsAnimationRunning());
  EXPECT_EQ(Arc().Owner().Parent(), &Ring(8).Owner());
}

}  // namespace
}  // namespace ovl::test
