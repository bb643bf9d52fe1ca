// What the screens add around the rules: the continue offer's decline button, the new-best
// badge, the score's pop, the guard of the full-screen tap areas, the moments of a miss and of a
// new best, and the tutorial's line. The layout on every shape: LayoutSweepTest.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/SceneEffects.h"
#include "app/SceneValues.h"
#include "engine/GameObject.h"
#include "tests/support/GameFixture.h"

namespace ovl::test {
namespace {

class ScreensTest : public GameFixture {
 protected:
  void Step() {
    TapAligned(0.0f);
    SettleBoard();
  }
  void Miss() {
    AlignArc(Arc().CircleMesh().endAngle + 20.0f);
    Tap();
  }
  GameObject& Badge() const { return Ui().gameOverElements.newBestBadge->Owner(); }
};

// --- The decline button does what the back key does on the continue offer ------------------

struct DeclinePath {
  const char* name;
  bool button;  // the decline button; else the back key
};

class DeclineTest : public ScreensTest, public ::testing::WithParamInterface<DeclinePath> {};

TEST_P(DeclineTest, EndsTheRoundWithoutRaisingTheDecision) {
  Launch();
  StartRound();
  Step();
  Step();
  Miss();
  Frames(20);  // the offer is on screen, its buttons active
  ASSERT_TRUE(Ui().ShowsContinue());
  std::vector<bool> decisions;
  Ui().continueDecisionEvent.AddListener([&](bool value) { decisions.push_back(value); });
  const std::uint64_t from = FrameCount();
  if (GetParam().button) {
    Press("continueNoButton");
  } else {
    Back();
  }
  EXPECT_TRUE(decisions.empty());  // ContinueAction(false) is called directly, no event
  EXPECT_FALSE(C().IsContinue());
  EXPECT_FALSE(Ui().ShowsContinue());
  EXPECT_FALSE(Ui().TimerRunning());
  EXPECT_TRUE(Ui().ShowsGameOver());
  EXPECT_TRUE(C().IsGameOver());
  EXPECT_EQ(Data().TopScore(), 2);
  const std::vector<std::string> audio = AudioSince(from);
  // The menu music asked for twice: by the back key's path and by the game-over screen.
  const std::vector<std::string> expected = {"StopTimer", "PlayMenuMusic", "StopGameMusic", "PlayMenuMusic"};
  std::vector<std::string> seen;
  for (const auto& request : audio) {
    if (std::find(expected.begin(), expected.end(), request) != expected.end()) seen.push_back(request);
  }
  EXPECT_EQ(seen, expected);
  // Once the offer has faded, the button is no longer there to press.
  Frames(40);
  EXPECT_FALSE(scene->Control("continueNoButton")->ActiveInHierarchy());
}

INSTANTIATE_TEST_SUITE_P(BothWays, DeclineTest,
                         ::testing::Values(DeclinePath{"BackKey", false}, DeclinePath{"DeclineButton", true}),
                         [](const ::testing::TestParamInfo<DeclinePath>& p) { return std::string(p.param.name); });

TEST_F(ScreensTest, TheDeclineButtonBelongsToTheOfferOnly) {
  Launch();
  GameObject* no = scene->Control("continueNoButton");
  ASSERT_NE(no, nullptr);
  EXPECT_FALSE(no->ActiveInHierarchy());
  StartRound();
  EXPECT_FALSE(no->ActiveInHierarchy());
  Miss();
  Frames(20);
  EXPECT_TRUE(no->ActiveInHierarchy());
  // Pressing it while the round plays on after a continue does nothing.
  Press("continueButton");
  Frames(30);
  ASSERT_FALSE(Ui().ShowsContinue());
  const int score = Data().CurrentScore();
  C().DeclineContinue();
  EXPECT_FALSE(C().IsGameOver());
  EXPECT_FALSE(Ui().ShowsGameOver());
  EXPECT_EQ(Data().CurrentScore(), score);
}

// --- The new-best badge -------------------------------------------------------------------

struct BestCase {
  const char* name;
  int bestBefore;
  int points;
  bool badge;
};

class NewBestTest : public ScreensTest, public ::testing::WithParamInterface<BestCase> {};

TEST_P(NewBestTest, ShowsExactlyWhenTheRoundRaisedTheBest) {
  const BestCase c = GetParam();
  Launch();
  Data().SetTopScore(c.bestBefore);
  StartRound();
  for (int i = 0; i < c.points; ++i) Step();
  Miss();
  Frames(10);
  Back();  // no continue
  Frames(60);
  ASSERT_TRUE(Ui().ShowsGameOver());
  EXPECT_EQ(Ui().RoundSetNewBest(), c.badge);
  EXPECT_EQ(Badge().ActiveInHierarchy(), c.badge);
  EXPECT_EQ(Ui().gameOverElements.gameOverTopScore->Text(), "BEST " + std::to_string(std::max(c.bestBefore, c.points)));
  // The badge takes the caption's place over the score.
  EXPECT_EQ(Ui().gameOverElements.scoreLabel->Owner().ActiveInHierarchy(), !c.badge);
  EXPECT_EQ(Ui().gameOverElements.heroScore->Text(), std::to_string(c.points));
  // The next round's game over judges that round alone.
  Press("restartButton");
  Frames(60);
  Miss();
  Frames(10);
  Back();
  Frames(60);
  ASSERT_TRUE(Ui().ShowsGameOver());
  EXPECT_FALSE(Ui().RoundSetNewBest());
  EXPECT_FALSE(Badge().ActiveInHierarchy());
}

INSTANTIATE_TEST_SUITE_P(Cases, NewBestTest,
                         ::testing::Values(BestCase{"NothingScored", 0, 0, false}, BestCase{"FirstPoints", 0, 2, true},
                                           BestCase{"BelowTheBest", 3, 2, false}, BestCase{"EqualsTheBest", 2, 2, false},
                                           BestCase{"AboveTheBest", 1, 3, true}),
                         [](const ::testing::TestParamInfo<BestCase>& p) { return std::string(p.param.name); });

TEST_F(ScreensTest, TheMenuShowsTheBestOnceThereIsOne) {
  Launch();
  EXPECT_FALSE(Ui().mainMenuElements.mainMenuBest->Owner().ActiveInHierarchy());
  // A later launch finds a best score in the store.
  Build();
  Data().SetTopScore(12);
  Frame();
  ASSERT_TRUE(Ui().ShowsMainMenu());
  EXPECT_TRUE(Ui().mainMenuElements.mainMenuBest->Owner().ActiveInHierarchy());
  EXPECT_EQ(Ui().mainMenuElements.mainMenuBest->Text(), "BEST 12");
}

// --- The score's pop ----------------------------------------------------------------------

TEST_F(ScreensTest, TheScorePopsAtEachPointWithoutTouchingItsText) {
  Launch();
  StartRound();
  UiText& score = *Ui().hudElements.scoreText;
  GameObject* holder = score.Owner().Parent();
  ASSERT_NE(holder, nullptr);
  auto* pop = holder->GetComponent<ScorePop>();
  ASSERT_NE(pop, nullptr);
  TapAligned(0.0f);
  float peak = 1.0f;
  int popFrames = 0;
  for (int i = 0; i < 40; ++i) {
    Frame();
    EXPECT_EQ(score.Text(), "1");
    EXPECT_EQ(score.Owner().LocalScale().x, 1.0f);  // the HUD's own scale is left alone
    peak = std::max(peak, holder->LocalScale().x);
    if (pop->Popping()) ++popFrames;
  }
  EXPECT_NEAR(peak, ScorePop::PEAK, 0.02f);
  EXPECT_GE(popFrames, 9);   // about 0.18 s at 60 frames a second
  EXPECT_LE(popFrames, 12);
  EXPECT_EQ(holder->LocalScale().x, 1.0f);
  // A new round sets the score back to 0 without a pop.
  Miss();
  Frames(10);
  Back();
  Frames(40);
  Press("restartButton");
  for (int i = 0; i < 40; ++i) {
    Frame();
    EXPECT_FALSE(pop->Popping());
  }
  EXPECT_EQ(score.Text(), "0");
}

// --- No tap wasted after a miss ---------------------------------------------------------

TEST_F(ScreensTest, AFingerOnTheContinueAreaInTheFirstHalfSecondIsNotAContinue) {
  Launch();
  StartRound();
  Step();
  Miss();
  ASSERT_TRUE(C().IsContinue());
  GameObject& large = *scene->Control("continueLargeButton");
  ASSERT_TRUE(large.ActiveInHierarchy());
  const glm::vec2 centre = engine->ui->ScreenRect(large).Center();
  // Taps on the board's centre from the frame after the miss up to just under half a second.
  const double missedAt = Now();
  while (Now() - missedAt < 0.45) {
    TapAt(centre);
    ASSERT_TRUE(C().IsContinue()) << "a late tap took the continue " << Now() - missedAt << " s after the miss";
    ASSERT_TRUE(Ui().ShowsContinue());
  }
  Frames(4);
  TapAt(centre);
  EXPECT_FALSE(C().IsContinue()) << "half a second on, the area takes the continue";
  EXPECT_FALSE(C().IsGameOver());
}

TEST_F(ScreensTest, TheRestartAreaLetsTheFirstHalfSecondsTapsPass) {
  Launch();
  StartRound();
  Step();
  Step();
  Miss();
  Frames(10);
  Press("continueNoButton");
  ASSERT_TRUE(Ui().ShowsGameOver());
  const double shownAt = Now();
  const glm::vec2 anywhere{screenWidth * 0.5f, screenHeight * 0.3f};
  while (Now() - shownAt < 0.45) {
    TapAt(anywhere);
    ASSERT_TRUE(Ui().ShowsGameOver()) << "a late tap restarted " << Now() - shownAt << " s after the screen opened";
    ASSERT_EQ(Data().CurrentScore(), 2) << "the score stays readable";
  }
  Frames(4);
  TapAt(anywhere);
  EXPECT_FALSE(Ui().ShowsGameOver());
  EXPECT_FALSE(C().IsGameOver());
}

TEST_F(ScreensTest, TheOffersButtonsAndANamedPressActAtAnyMoment) {
  // CONTINUE pressed by a finger as soon as it has popped in, and the large area pressed by name
  // in the frame after the miss: both take the continue.
  for (const bool byName : {false, true}) {
    Launch();
    StartRound();
    Step();
    Miss();
    if (byName) {
      Press("continueLargeButton");
    } else {
      Frames(13);  // the button pops in after 0.2 s
      TapAt(engine->ui->ScreenRect(*scene->Control("continueButton")).Center());
    }
    EXPECT_FALSE(C().IsContinue()) << (byName ? "named press" : "finger on CONTINUE");
    EXPECT_FALSE(C().IsGameOver());
  }
  // NO THANKS by a finger in the frame after the miss.
  Launch();
  StartRound();
  Miss();
  TapAt(engine->ui->ScreenRect(*scene->Control("continueNoButton")).Center());
  EXPECT_TRUE(Ui().ShowsGameOver());
  // And the restart area pressed by name at once.
  Press("restartButton");
  EXPECT_FALSE(Ui().ShowsGameOver());
}

// --- The miss and the new best have their moments ------------------------------------------

TEST_F(ScreensTest, AMissPlaysItsOwnSoundAndShakesTheBoard) {
  Launch();
  StartRound();
  const std::uint64_t from = FrameCount();
  Step();
  const auto dropSounds = AudioSince(from);
  EXPECT_EQ(std::count(dropSounds.begin(), dropSounds.end(), "PlayMiss"), 0) << "a drop is no miss";
  GameObject& camera = scene->MainCamera().Owner();
  const glm::vec3 rest = camera.LocalPosition();
  const std::uint64_t missFrom = FrameCount();
  Miss();
  const auto sounds = AudioSince(missFrom);
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "PlayMiss"), 1);
  float widest = 0.0f;
  for (int i = 0; i < 30; ++i) {
    Frame();
    widest = std::max(widest, std::fabs(camera.LocalPosition().x - rest.x));
    EXPECT_EQ(camera.LocalPosition().y, rest.y);
  }
  EXPECT_GT(widest, 0.3f) << "the board shook";
  EXPECT_EQ(camera.LocalPosition(), rest) << "and came back to rest";
  EXPECT_TRUE(C().IsContinue()) << "the offer runs from the miss on";
}

TEST_F(ScreensTest, TheGameOverScoreCountsUpToTheRoundsScore) {
  Launch();
  StartRound();
  for (int i = 0; i < 6; ++i) Step();
  Miss();
  Frames(5);
  Press("continueNoButton");
  UiText& hero = *Ui().gameOverElements.heroScore;
  ASSERT_TRUE(hero.Owner().ActiveInHierarchy());
  std::vector<int> seen;
  for (int i = 0; i < 40; ++i) {
    seen.push_back(std::stoi(hero.Text()));
    Frame();
  }
  EXPECT_LT(seen.front(), 3) << "it starts low";
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << "and only goes up";
  EXPECT_EQ(seen.back(), 6);
  // The HUD's small number has given way to it.
  auto* hud = Ui().hudElements.scoreText->Owner().Parent()->GetComponent<CanvasGroup>();
  ASSERT_NE(hud, nullptr);
  EXPECT_EQ(hud->alpha, 0.0f);
}

TEST_F(ScreensTest, ANewBestGetsItsBadgeSoundAndBurst) {
  Launch();
  Data().SetTopScore(1);
  StartRound();
  Step();
  Step();
  Miss();
  Frames(5);
  const std::uint64_t from = FrameCount();
  Press("continueNoButton");
  GameObject* burst = engine->scene.Find("newBestBurst");
  ASSERT_NE(burst, nullptr);
  Frames(15);  // under the badge's 0.35 s
  EXPECT_FALSE(Badge().ActiveInHierarchy());
  EXPECT_FALSE(burst->ActiveInHierarchy());
  float biggest = 0.0f;
  bool burstSeen = false;
  for (int i = 0; i < 40; ++i) {
    Frame();
    biggest = std::max(biggest, Badge().LocalScale().x);
    burstSeen = burstSeen || burst->ActiveInHierarchy();
  }
  EXPECT_TRUE(Badge().ActiveInHierarchy());
  EXPECT_GT(biggest, 1.02f) << "it pops in past its size";
  EXPECT_EQ(Badge().LocalScale().x, 1.0f) << "and settles";
  EXPECT_TRUE(burstSeen);
  const auto sounds = AudioSince(from);
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "PlayNewBest"), 1);
}

TEST_F(ScreensTest, ARestartInsideTheBadgesDelayLeavesNoBadgeBehind) {
  Launch();
  StartRound();
  Step();
  Miss();
  Frames(5);
  Press("continueNoButton");
  ASSERT_TRUE(Ui().RoundSetNewBest());
  Frames(8);
  Press("restartButton");  // well inside the badge's 0.35 s
  ASSERT_FALSE(Ui().ShowsGameOver());
  for (int i = 0; i < 60; ++i) {
    Frame();
    ASSERT_FALSE(Badge().ActiveInHierarchy()) << "the delayed badge fired into the next round, frame " << i;
  }
  // The next game over at 0 against a best of 1 shows none either.
  Miss();
  Frames(5);
  Press("continueNoButton");
  const std::uint64_t from = FrameCount();
  Frames(60);
  EXPECT_TRUE(Ui().ShowsGameOver());
  EXPECT_FALSE(Badge().ActiveInHierarchy());
  const auto sounds = AudioSince(from);
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "PlayNewBest"), 0);
}

// --- The tutorial says one short line at a time --------------------------------------------

TEST_F(ScreensTest, TheTutorialShowsOneLineAStepAndEndsOnTheLast) {
  Launch([](Prefs& p) { p.SetInt("first_play", 0); });
  Press("playButton");
  ASSERT_TRUE(C().IsTutorial());
  const UiText& line = *Ui().tutorialElements.helpText;
  std::vector<std::string> shown{line.Text()};
  std::vector<double> since{Now()};
  for (int i = 0; i < 60 * 20; ++i) {
    Frame();
    if (line.Text() != shown.back()) {
      shown.push_back(line.Text());
      since.push_back(Now());
    }
    EXPECT_EQ(line.Text().find('\n'), std::string::npos) << "one line";
  }
  for (std::size_t i = 1; i < since.size(); ++i) EXPECT_GE(since[i] - since[i - 1], 1.49) << "a line stays to be read";
  const std::vector<std::string> expected(scene::HELP_LINES.begin(), scene::HELP_LINES.end());
  EXPECT_EQ(shown, expected);
  // A later tutorial starts again from the first line. The player's tap ends this one once the
  // board has settled (taps wait while it steps inwards).
  for (int i = 0; i < 120 && C().IsAnimationRunning(); ++i) Frame();
  ASSERT_FALSE(C().IsAnimationRunning());
  Tap();
  Frames(40);
  ASSERT_FALSE(C().IsTutorial());
  Miss();
  Frames(5);
  Press("continueNoButton");
  Frames(40);
  ASSERT_TRUE(Ui().ShowsGameOver());
  Press("helpButton");
  Frames(30);
  ASSERT_TRUE(C().IsTutorial());
  EXPECT_EQ(line.Text(), expected.front());
}

}  // namespace
}  // namespace ovl::test
