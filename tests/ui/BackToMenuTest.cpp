// Back from the game-over screen to the main menu, as a web page does when the game is asked to
// quit: nothing of the old round is left moving, and the menu's Play starts a round that plays.

#include <algorithm>
#include <vector>

#include "core/ObjectPool.h"
#include "ui/RatePopUp.h"
#include "tests/support/GameFixture.h"

namespace ovl::test {
namespace {

class BackToMenuTest : public GameFixture {
 protected:
  int ActiveRings() const {
    return static_cast<int>(std::count_if(C().Circles().begin(), C().Circles().end(),
                                          [](const RotatingCircle* r) { return r->Owner().ActiveInHierarchy(); }));
  }
  void Miss() {
    AlignArc(Arc().CircleMesh().endAngle + 20.0f);
    Tap();
  }
};

TEST_F(BackToMenuTest, LeavesNoPieceOfTheRoundAndPlaysAgain) {
  Launch();
  const int ringsOnTheMenu = ActiveRings();
  StartRound();
  for (int i = 0; i < 3; ++i) {
    TapAligned(0.0f);
    SettleBoard();
  }
  Miss();
  Back();  // declines the continue
  ASSERT_TRUE(Ui().ShowsGameOver());
  // Straight away, while the missed arc still flies.
  const std::vector<MovingCircle*> flying = C().CutFlyEffects();
  ASSERT_FALSE(flying.empty());

  C().BackToMainMenu();
  EXPECT_TRUE(C().CutFlyEffects().empty());
  EXPECT_TRUE(C().CutEffects().empty());
  for (const MovingCircle* piece : flying) EXPECT_FALSE(ObjectPool::Instance()->IsSpawned(piece->Owner()));
  Frames(60);
  EXPECT_TRUE(Ui().ShowsMainMenu());
  EXPECT_FALSE(Ui().ShowsGameOver());
  EXPECT_EQ(ActiveRings(), ringsOnTheMenu);
  EXPECT_FALSE(C().IsAnimationRunning());

  // The menu asks a player who has played whether they like the game; no, and then Play.
  if (scene->RatePrompt().DismissOpen()) Frames(60);
  StartRound();
  ASSERT_FALSE(C().IsGameOver());
  EXPECT_EQ(Data().CurrentScore(), 0);
  TapAligned(0.0f);
  SettleBoard();

  EXPECT_EQ(Data().CurrentScore(), 1);
  EXPECT_FALSE(C().IsGameOver());
}

// What the menu shows once it is back: each of its elements on screen and fully drawn, whether
// the game-over screen was still fading in or had long been up.
class BackToMenuShowsTest : public BackToMenuTest, public ::testing::WithParamInterface<int> {};

TEST_P(BackToMenuShowsTest, TheMenuComesBackWhole) {
  Launch();
  StartRound();
  TapAligned(0.0f);
  SettleBoard();
  Miss();
  Back();  // declines the continue
  ASSERT_TRUE(Ui().ShowsGameOver());
  Frames(GetParam());
  C().BackToMainMenu();
  EXPECT_FALSE(Ui().gameOverElements.restartText->Owner().ActiveInHierarchy()) << "the game-over screen goes at once";
  EXPECT_FALSE(scene->Control("shareButton")->ActiveInHierarchy());
  Frames(60);
  ASSERT_TRUE(Ui().ShowsMainMenu());
  const MainMenuElements& m = Ui().mainMenuElements;
  for (const Graphic* g : std::initializer_list<const Graphic*>{m.mainMenuTitle, m.helpButton, m.playButton, m.exitButton}) {
    EXPECT_TRUE(g->Owner().ActiveInHierarchy()) << g->Owner().Name() << " after " << GetParam() << " frames";
    EXPECT_EQ(g->color.a, 1.0f) << g->Owner().Name();
  }
  for (const char* name : {"leaderboardButton", "soundButton", "likeButton", "helpButton", "playButton"})
    EXPECT_TRUE(scene->Control(name)->ActiveInHierarchy()) << name << " after " << GetParam() << " frames";
  EXPECT_EQ(Ui().gameOverElements.menuButtons->alpha, 1.0f);
  EXPECT_FALSE(Ui().gameOverElements.heroScore->Owner().ActiveInHierarchy());
  EXPECT_FALSE(Ui().gameOverElements.gameOverTopScore->Owner().ActiveInHierarchy());
}

// At once, while the game-over screen fades in, and once it is up.
INSTANTIATE_TEST_SUITE_P(After, BackToMenuShowsTest, ::testing::Values(0, 1, 10, 29, 60),
                         [](const ::testing::TestParamInfo<int>& p) { return "Frames" + std::to_string(p.param); });

}  // namespace
}  // namespace ovl::test
