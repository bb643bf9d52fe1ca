// The ways into play: Play on the first and on later launches, the help button, the tutorial that
// taps for the player, and the back key on the menu.

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/GameFixture.h"

namespace ovl::test {
namespace {

// Presets that leave "first_play" unset, as on the very first launch.
void FirstLaunch(Prefs&) {}

class TutorialTest : public GameFixture {
 protected:
  // The settings file as it is on disk; an empty object when there is none yet.
  nlohmann::json SettingsOnDisk() const {
    std::ifstream in(engine->prefs->File(), std::ios::binary);
    if (!in) return nlohmann::json::object();
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return nlohmann::json::parse(text, nullptr, false);
  }
  // Lays the arc so that its counter-clockwise end is `offset` degrees counter-clockwise of the
  // gap's counter-clockwise edge, with the current ring at `ringRotation`.
  void Place(float ringRotation, float offset) {
    RotatingCircle& ring = CurrentRing();
    ring.Owner().SetLocalRotationZ(ringRotation);
    Arc().Owner().SetWorldRotationZ(ringRotation + 360.0f - ring.CircleMesh().endAngle + offset);
  }
  // Into the tutorial from the menu with the help button, past its opening tweens, with the board
  // at rest and the arc far from the gap.
  void StartTutorialFromMenu() {
    MenuWait();
    Press("helpButton");
    ASSERT_TRUE(C().IsTutorial());
    for (int i = 0; i < 40 || C().IsAnimationRunning(); ++i) {
      if (!C().IsAnimationRunning()) Place(0.0f, 90.0f);
      Frame();
    }
  }
  // The arc starts laid into the gap, so the tutorial would tap at once; let it turn away first.
  void MenuWait() { Frames(30); }
  float HintScale() const { return Ui().tutorialElements.pressImage->Owner().LocalScale().x; }
  void Step() {
    TapAligned(0.0f);
    SettleBoard();
  }
  void Miss() { TapAligned(Arc().CircleMesh().endAngle + 20.0f); }
};

TEST_F(TutorialTest, ThePlayOfTheFirstLaunchShowsTheTutorialAndRemembersIt) {
  Launch(FirstLaunch);
  ASSERT_FALSE(engine->prefs->HasKey("first_play"));
  MenuWait();
  const std::uint64_t frame = FrameCount();
  Press("playButton");
  EXPECT_TRUE(C().IsTutorial());
  EXPECT_FALSE(C().IsGameOver());
  EXPECT_TRUE(Ui().tutorialElements.isShowing);
  EXPECT_FALSE(Ui().ShowsMainMenu());
  EXPECT_FALSE(Ui().hudElements.isShowing);
  EXPECT_EQ(engine->prefs->GetInt("first_play", 0), 1);
  const nlohmann::json saved = SettingsOnDisk();
  ASSERT_TRUE(saved.contains("first_play"));
  EXPECT_EQ(saved["first_play"], 1);
  const std::vector<std::string> sounds = AudioSince(frame);
  EXPECT_NE(std::find(sounds.begin(), sounds.end(), "RePlayGameMusic"), sounds.end());
  // The tutorial runs on the board built behind the menu.
  EXPECT_EQ(C().CurrentParentIndex(), 9);
  EXPECT_EQ(Ring(9).Owner().LocalScale().x, 1.0f);
  EXPECT_FALSE(Ring(9).CanRotate());
  EXPECT_FALSE(Arc().CanRotate());
}

TEST_F(TutorialTest, ThePlayOfALaterLaunchStartsARoundFromZero) {
  Launch();
  Data().SetCurrentScore(7);
  Ui().UpdateCurrentScoreText();
  ASSERT_EQ(Ui().hudElements.scoreText->Text(), "7");
  const float ringAngle = Ring(9).Owner().WorldRotationZ();
  const std::uint64_t frame = FrameCount();
  Press("playButton");
  EXPECT_FALSE(C().IsTutorial());
  EXPECT_FALSE(C().IsGameOver());
  EXPECT_FALSE(Ui().tutorialElements.isShowing);
  EXPECT_EQ(Data().CurrentScore(), 0);
  EXPECT_EQ(Ui().hudElements.scoreText->Text(), "0");
  EXPECT_TRUE(Ui().hudElements.isShowing);
  EXPECT_EQ(C().NoTries(), 0);
  EXPECT_EQ(C().CurrentNoCircles(), 0);
  const std::vector<std::string> sounds = AudioSince(frame);
  EXPECT_NE(std::find(sounds.begin(), sounds.end(), "RePlayGameMusic"), sounds.end());
  // The round is played on the board that turned behind the menu.
  EXPECT_EQ(C().CurrentParentIndex(), 9);
  EXPECT_EQ(Ring(9).Owner().LocalScale().x, 1.0f);
  EXPECT_NE(Ring(9).Owner().WorldRotationZ(), ringAngle);
  EXPECT_TRUE(Ring(9).CanRotate());
  EXPECT_TRUE(engine->prefs->GetInt("first_play", 0) == 1);
  Frames(40);
  TapAligned(0.0f);
  EXPECT_EQ(Data().CurrentScore(), 1);
  EXPECT_EQ(Ui().hudElements.scoreText->Text(), "1");
}

TEST_F(TutorialTest, HelpBeforeAnyGameOverUsesTheBoardBehindTheMenu) {
  Launch(FirstLaunch);
  MenuWait();
  RotatingCircle* ring = &Ring(9);
  Press("helpButton");
  EXPECT_TRUE(C().IsTutorial());
  EXPECT_FALSE(C().IsGameOver());
  EXPECT_FALSE(Ui().ShowsMainMenu());
  EXPECT_EQ(C().CurrentParentIndex(), 9);
  EXPECT_EQ(&CurrentRing(), ring);
  EXPECT_EQ(ring->Owner().LocalScale().x, 1.0f);
  EXPECT_EQ(C().CurrentNoCircles(), 1);
  EXPECT_FALSE(C().IsAnimationRunning());
  // Only Play marks the tutorial as seen.
  EXPECT_FALSE(engine->prefs->HasKey("first_play"));
  EXPECT_FALSE(SettingsOnDisk().contains("first_play"));
}

TEST_F(TutorialTest, HelpAfterAGameOverRebuildsTheBoardFirst) {
  Launch();
  StartRound();
  Step();
  Miss();
  Back();
  ASSERT_TRUE(Ui().ShowsGameOver());
  RotatingCircle& oldRing = Ring(8);
  Press("helpButton");
  EXPECT_TRUE(C().IsTutorial());
  EXPECT_FALSE(C().IsGameOver());
  EXPECT_FALSE(Ui().ShowsGameOver());
  EXPECT_EQ(C().CurrentParentIndex(), 7);
  EXPECT_TRUE(Ring(7).Owner().ActiveSelf());
  EXPECT_GT(Ring(7).Owner().LocalScale().x, 1.1f);  // the new ring comes in from 1.2
  EXPECT_EQ(Ring(7).M_Angle(), 80.0f);
  EXPECT_FALSE(Ring(7).CanRotate());
  EXPECT_EQ(C().NoTries(), 0);
  SettleBoard();
  Frames(10);
  EXPECT_FALSE(oldRing.Owner().ActiveSelf());
  EXPECT_FALSE(Ring(9).Owner().ActiveSelf());
  EXPECT_EQ(Arc().CircleMesh().endAngle, 80.0f);
  EXPECT_FALSE(Arc().CanRotate());
  EXPECT_TRUE(C().IsTutorial());
}

struct AutoTapCase {
  const char* name;
  float ringRotation;
  float offset;  // of the arc's counter-clockwise end from the gap's counter-clockwise edge
  bool taps;
  float frameStep = 1.0f / 60.0f;  // of the frame that decides
};

class AutoTapTest : public TutorialTest, public ::testing::WithParamInterface<AutoTapCase> {};

TEST_P(AutoTapTest, TheTutorialTapsOnlyWithinOneFramesTurnOfTheGap) {
  const AutoTapCase& c = GetParam();
  Launch();
  StartTutorialFromMenu();
  ASSERT_FALSE(C().IsAnimationRunning());
  ASSERT_EQ(C().CurrentParentIndex(), 9);
  const int interp = C().colorTheme.ColorInterIndex();
  Place(c.ringRotation, c.offset);
  engine->BeginFrame({}, c.frameStep);
  engine->Update();
  engine->EndFrame();
  EXPECT_EQ(C().CurrentParentIndex(), c.taps ? 8 : 9);
  EXPECT_EQ(C().IsAnimationRunning(), c.taps);
  EXPECT_EQ(C().colorTheme.ColorInterIndex() != interp, c.taps);
  EXPECT_FLOAT_EQ(HintScale(), c.taps ? 0.6f : 1.0f);
  EXPECT_EQ(Data().CurrentScore(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Offsets, AutoTapTest,
    ::testing::Values(AutoTapCase{"Aligned", 40, 0, true}, AutoTapCase{"JustInsideCounterClockwise", 40, 2.6f, true},
                      AutoTapCase{"JustOutsideCounterClockwise", 40, 2.7f, false},
                      AutoTapCase{"JustInsideClockwise", 40, -2.6f, true},
                      AutoTapCase{"JustOutsideClockwise", 40, -2.7f, false},
                      // The gap's edge at 359 and the arc's end at 1 are two degrees apart.
                      AutoTapCase{"AcrossTwelveOClock", 279, 2.0f, true},
                      AutoTapCase{"AcrossTwelveOClockTooFar", 279, 4.0f, false},
                      AutoTapCase{"HalfATurnAway", 40, 180.0f, false},
                      // The tolerance is what 160 degrees per second cover in the last frame.
                      AutoTapCase{"LongFrameWiderTolerance", 40, 5.2f, true, 1.0f / 30.0f},
                      AutoTapCase{"LongFrameTooFar", 40, -5.5f, false, 1.0f / 30.0f}),
    [](const ::testing::TestParamInfo<AutoTapCase>& p) { return std::string(p.param.name); });

TEST_F(TutorialTest, NoAutomaticTapWhileTheBoardAnimates) {
  Launch();
  StartTutorialFromMenu();
  Place(0.0f, 0.0f);
  Frame();
  ASSERT_EQ(C().CurrentParentIndex(), 8);
  ASSERT_TRUE(C().IsAnimationRunning());
  // The arc waits off the board while the new ring comes in, and the hint stays pressed.
  const float arcAngle = Arc().Owner().WorldRotationZ();
  for (int i = 0; i < 8; ++i) {
    Frame();
    EXPECT_EQ(Arc().Owner().WorldRotationZ(), arcAngle);
    EXPECT_FLOAT_EQ(HintScale(), 0.6f);
  }
  // Even laid exactly into the gap of the ring coming in, the arc is not dropped again.
  int frames = 0;
  while (C().IsAnimationRunning() && frames < 60) {
    ASSERT_TRUE(C().IsTutorial());
    Place(0.0f, 0.0f);
    Frame();
    ++frames;
    EXPECT_EQ(C().CurrentParentIndex(), 8);
  }
  EXPECT_GT(frames, 5);
  EXPECT_FALSE(C().IsAnimationRunning());
  // Once it has settled, the next aligned frame drops it.
  Place(0.0f, 0.0f);
  Frame();
  EXPECT_EQ(C().CurrentParentIndex(), 7);
}

TEST_F(TutorialTest, ATutorialStepScoresNothingAndTheBoardTurnsOnlyByTheTutorial) {
  Launch();
  Data().SetCurrentScore(0);
  const float ringSpeed = C().CurrentCircleSpeed();
  const float arcSpeed = C().CurrentArcSpeed();
  StartTutorialFromMenu();
  Place(0.0f, 0.0f);
  Frame();
  ASSERT_EQ(C().CurrentParentIndex(), 8);
  SettleBoard();
  EXPECT_EQ(Data().CurrentScore(), 0);
  EXPECT_EQ(Ui().hudElements.scoreText->Text(), "0");
  RotatingCircle& ring = Ring(8);
  EXPECT_EQ(ring.M_Angle(), 80.0f);
  EXPECT_FALSE(ring.CanRotate());
  EXPECT_FALSE(Arc().CanRotate());
  EXPECT_EQ(Arc().Owner().Parent(), &ring.Owner());
  EXPECT_EQ(Arc().M_Angle(), C().PrevCircleRotAngleSpeed() + 66.0f);
  EXPECT_EQ(Arc().M_Direction(), !ring.M_Direction());
  EXPECT_EQ(C().CurrentCircleSpeed(), ringSpeed);
  EXPECT_EQ(C().CurrentArcSpeed(), arcSpeed);

  // One frame turns the ring by 80/60 degrees and the arc on it by its own speed, once each.
  Place(0.0f, 90.0f);
  const float ringBefore = ring.Owner().LocalRotationZ();
  const float arcBefore = Arc().Owner().LocalRotationZ();
  Frame();
  const float ringStep = ring.M_Direction() ? 80.0f * DT : -80.0f * DT;
  const float arcStep = Arc().M_Direction() ? Arc().M_Angle() * DT : -Arc().M_Angle() * DT;
  EXPECT_NEAR(std::remainder(ring.Owner().LocalRotationZ() - ringBefore - ringStep, 360.0f), 0.0f, 1e-3f);
  EXPECT_NEAR(std::remainder(Arc().Owner().LocalRotationZ() - arcBefore - arcStep, 360.0f), 0.0f, 1e-3f);
}

TEST_F(TutorialTest, TheHelpButtonFadingOutWithTheMenuStartsNoTutorial) {
  Launch();  // the tutorial was seen on an earlier launch: Play starts a round at once
  MenuWait();
  Press("playButton");
  ASSERT_FALSE(Ui().ShowsMainMenu());
  ASSERT_FALSE(C().IsTutorial());
  ASSERT_NE(Ui().mainMenuElements.helpButton, nullptr);
  ASSERT_TRUE(Ui().mainMenuElements.helpButton->Owner().ActiveInHierarchy()) << "still fading out";
  Press("helpButton");
  EXPECT_FALSE(C().IsTutorial());
  EXPECT_FALSE(Ui().tutorialElements.isShowing);
  EXPECT_TRUE(Ui().hudElements.isShowing);
}

TEST_F(TutorialTest, ATapOnAControlKeepsTheTutorialATapElsewhereStartsTheRound) {
  Launch();
  MenuWait();
  Press("helpButton");
  ASSERT_TRUE(C().IsTutorial());
  // The sound control is still fading out with the menu.
  ASSERT_TRUE(Ui().soundImage->Owner().ActiveInHierarchy());
  Place(0.0f, 90.0f);
  SettleBoard();
  ASSERT_FALSE(C().IsAnimationRunning());
  const int sound = engine->prefs->GetInt("sound", 1);
  Press("soundButton");
  EXPECT_TRUE(engine->uiPointer.pointerOverUi);
  EXPECT_NE(engine->prefs->GetInt("sound", 1), sound);  // the control did its own job
  EXPECT_TRUE(C().IsTutorial());
  EXPECT_EQ(C().CurrentParentIndex(), 9);

  // Past the fade nothing is under the centre of the screen.
  for (int i = 0; i < 40 || C().IsAnimationRunning(); ++i) {
    if (!C().IsAnimationRunning()) Place(0.0f, 90.0f);
    Frame();
  }
  Place(0.0f, 90.0f);
  Tap();
  EXPECT_FALSE(engine->uiPointer.pointerOverUi);
  EXPECT_FALSE(C().IsTutorial());
  EXPECT_FALSE(C().IsGameOver());
  EXPECT_FALSE(Ui().tutorialElements.isShowing);
  EXPECT_EQ(C().CurrentParentIndex(), 8);  // a restart: the next slot
  EXPECT_TRUE(C().IsAnimationRunning());
  SettleBoard();
  Frames(30);
  EXPECT_TRUE(Ui().hudElements.isShowing);
  EXPECT_TRUE(CurrentRing().CanRotate());
  EXPECT_TRUE(Arc().CanRotate());
  EXPECT_EQ(CurrentRing().M_Angle(), 80.0f);
  TapAligned(0.0f);
  EXPECT_EQ(Data().CurrentScore(), 1);
  EXPECT_EQ(C().CurrentParentIndex(), 7);
}

// The back key on the main menu quits at once (here after an earlier launch offered the exit prompt).
void ExitPromptOffered(Prefs& p) {
  p.SetInt("first_play", 1);
  p.SetInt("hasRated", 1);
}

TEST_F(TutorialTest, TheBackKeyOnTheMainMenuQuitsOnceTheExitPromptWasOffered) {
  Launch(ExitPromptOffered);
  ASSERT_TRUE(Ui().ShowsMainMenu());
  EXPECT_FALSE(engine->app.quitRequested);
  Back();
  EXPECT_TRUE(engine->app.quitRequested);
}

TEST_F(TutorialTest, TheBackKeyQuitsFromTheGameOverScreenButNotFromPlay) {
  Launch(ExitPromptOffered);
  StartRound();
  Back();
  EXPECT_FALSE(engine->app.quitRequested);
  EXPECT_FALSE(C().IsGameOver());
  Miss();
  Back();  // declines the continue
  EXPECT_FALSE(engine->app.quitRequested);
  ASSERT_TRUE(Ui().ShowsGameOver());
  Back();
  EXPECT_TRUE(engine->app.quitRequested);
}

}  // namespace
}  // namespace ovl::test
