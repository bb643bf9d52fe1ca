// The screen toggles and their tweens, the best-score text and the sound button.

#include "engine/Application.h"
#include "engine/ui/Ui.h"
#include "tests/support/GameFixture.h"

namespace ovl::test {
namespace {

// Steps the real game frame by frame and checks what the UI shows after each toggle. Most tests
// call a toggle on Ui() directly and then run counted frames, at 60 to the second, so a duration
// becomes a number of frames or a difference of Now(). The last two go through the controls
// instead, since there the press itself is under test. Launch has to come first, because the
// accessors reach into the engine and scene it sets up.
class GameUITest : public GameFixture {
 protected:
  // Routines are counted by the object they run for, so comparing the number before and after a
  // toggle tells whether a tween was started.
  int UiRoutines() const { return engine->scene.Routines().CountFor(&Ui()); }
  GameObject& ScoreObject() const { return Ui().hudElements.scoreText->Owner(); }
};

TEST_F(GameUITest, StartUpShowsOnlyTheMainMenu) {
  Launch();
  EXPECT_TRUE(Ui().ShowsMainMenu());
  EXPECT_FALSE(Ui().ShowsGameOver());
  EXPECT_FALSE(Ui().hudElements.isShowing);
  EXPECT_TRUE(Ui().mainMenuElements.mainMenuTitle->Owner().ActiveInHierarchy());
  EXPECT_TRUE(Ui().mainMenuElements.startGameButton->ActiveInHierarchy());
  EXPECT_FALSE(ScoreObject().ActiveInHierarchy());
  EXPECT_FALSE(Ui().gameOverElements.restartButton->ActiveInHierarchy());
  EXPECT_EQ(Application::TargetFrameRate(), 60);
  EXPECT_FALSE(Application::FullScreen());
}

TEST_F(GameUITest, ToggleToTheStateItHasStartsNothingButTheMenuMusic) {
  Launch();
  Frames(40);
  const int before = UiRoutines();
  const std::uint64_t frame = FrameCount();
  Ui().ToggleMainMenu(true, {.animated = true});
  Ui().ToggleGameOver(false, {.animated = true});
  Ui().ToggleGameHud(false, {.animated = true});
  Ui().ToggleContinue(false, {.animated = true});
  Ui().ToggleTutorial(false, {.animated = true});
  EXPECT_EQ(UiRoutines(), before);
  // The whole list is compared, so order and number count: one start of the menu music, then one
  // stop, and no other sound.
  EXPECT_EQ(AudioSince(frame), (std::vector<std::string>{"PlayMenuMusic", "StopMenuMusic"}));
}

TEST_F(GameUITest, TheHudEndActionRunsOnlyWhenItReallyToggles) {
  Launch();
  int ends = 0;
  Ui().ToggleGameHud(false, {.animated = true, .endAction = [&] { ++ends; }});  // already hidden
  Ui().ToggleGameHud(true, {.animated = false, .endAction = [&] { ++ends; }});  // shown at once: no tween, no action
  // A growth takes about 13 frames, so an action wrongly queued by either call above would have
  // run by now.
  Frames(30);
  EXPECT_EQ(ends, 0);
  EXPECT_TRUE(ScoreObject().ActiveInHierarchy());
  Ui().ToggleGameHud(false, {.animated = true, .endAction = [&] { ++ends; }});
  Frames(30);
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(ScoreObject().ActiveInHierarchy());
}

// The countdown's toggle takes the same options as the HUD's: its end action waits for the
// delay and the continue button's growth, and a toggle that changes nothing never calls it.
TEST_F(GameUITest, TheContinueEndActionRunsAfterTheDelayAndTheGrowth) {
  Launch();
  int ends = 0;
  Ui().ToggleContinue(true, {.animated = true, .delay = 0.2f, .endAction = [&] { ++ends; }});
  // 0.2 s of delay, 0.2 s of growing and one frame to finish: 25 frames.
  Frames(20);
  // Frame 20 is inside the growth: the delay ends near frame 12 and the growth near frame 24.
  EXPECT_EQ(ends, 0);
  Frames(8);
  EXPECT_EQ(ends, 1);
  Ui().ToggleContinue(true, {.animated = true, .endAction = [&] { ++ends; }});  // already showing
  Ui().HideTimer();
  Frames(30);
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(Ui().continueElements.continueButton->Owner().ActiveInHierarchy());
}

TEST_F(GameUITest, ScaleTweenWaitsItsDelayAndLastsAFifthOfASecond) {
  Launch();
  const double start = Now();
  Ui().ToggleGameHud(true, {.animated = true, .delay = 0.2f});
  double shownAt = -1.0;
  double doneAt = -1.0;
  for (int i = 0; i < 60 && doneAt < 0.0; ++i) {
    Frame();
    if (shownAt < 0.0 && ScoreObject().ActiveInHierarchy()) shownAt = Now();
    // Full size counts only once the score is visible, since its scale may already be 1 while
    // hidden. The tween has to land on exactly 1.
    if (shownAt >= 0.0 && ScoreObject().LocalScale().x == 1.0f) doneAt = Now();
  }
  EXPECT_NEAR(shownAt - start, 0.2, 1.5 / 60.0) << "inactive until the delay has passed";
  // 0.2 s of growing, then one more frame to finish.
  EXPECT_NEAR(doneAt - shownAt, 0.2 + 1.0 / 60.0, 1.5 / 60.0);
}

TEST_F(GameUITest, AlphaTweenLastsHalfASecondThenOneFrame) {
  Launch();
  Frames(5);
  UiText& title = *Ui().mainMenuElements.mainMenuTitle;
  const double start = Now();
  Ui().ToggleMainMenu(false, {.animated = true});
  EXPECT_FLOAT_EQ(title.color.a, 1.0f) << "a hiding fade starts from 1";
  double goneAt = -1.0;
  for (int i = 0; i < 90 && goneAt < 0.0; ++i) {
    Frame();
    if (!title.Owner().ActiveSelf()) goneAt = Now();
  }
  // Hidden at about 0.517 s; a tolerance of one and a half frames accepts 0.492 to 0.542 s.
  EXPECT_NEAR(goneAt - start, 0.5 + 1.0 / 60.0, 1.5 / 60.0);
  EXPECT_FLOAT_EQ(title.color.a, 0.0f);
  EXPECT_FALSE(Ui().gameOverElements.menuButtons->Owner().ActiveSelf()) << "the panel fades with it";
}

TEST_F(GameUITest, TheBestScoreTextIsBuiltWhenThePanelOpens) {
  Launch();
  Data().SetTopScore(12);
  Ui().ToggleGameOver(true, {.animated = true});
  EXPECT_EQ(Ui().gameOverElements.gameOverTopScore->Text(), "BEST 12");
  Data().SetTopScore(40);
  // The panel is already open, so this toggle changes nothing and the text keeps the 12 it was
  // built with, though the stored best is now 40.
  Ui().ToggleGameOver(true, {.animated = true});
  EXPECT_EQ(Ui().gameOverElements.gameOverTopScore->Text(), "BEST 12");
}

TEST_F(GameUITest, TheSoundButtonShowsAndFlipsTheSetting) {
  Launch([](Prefs& p) {
    p.SetInt("first_play", 1);
    p.SetInt("sound", 0);
  });
  // The setting's value is the index of its sprite: 0 before the press, 1 after it.
  EXPECT_EQ(Ui().soundImage->sprite, Ui().soundSprites[0]);
  Frames(40);
  Press("soundButton");
  EXPECT_EQ(engine->prefs->GetInt("sound", 0), 1);
  EXPECT_EQ(Ui().soundImage->sprite, Ui().soundSprites[1]);
  bool menuMusic = false;
  for (const auto& [path, source] : Audio().Players()) {
    if (path == "Sound/Vorla_menu_music") menuMusic = source->IsPlaying();
  }
  EXPECT_TRUE(menuMusic);
  // A second Prefs read from the file can't see the engine's memory, so it finds 1 only if the
  // press saved it.
  Prefs onDisk(engine->prefs->File());
  onDisk.Load();
  EXPECT_EQ(onDisk.GetInt("sound", 0), 1) << "flushed";
}

TEST_F(GameUITest, TheRestartControlActsOnPress) {
  Launch();
  StartRound();
  TapAligned(170.0f);  // far outside the gap: a miss
  Frames(2);
  Back();              // decline the continue
  Frames(40);
  ASSERT_TRUE(Ui().ShowsGameOver());
  GameObject* restart = scene->Control("restartButton");
  ASSERT_NE(restart, nullptr);
  // Built by hand because just the press half is wanted: one frame with the pointer down and no
  // release.
  FrameInput down;
  down.pointerDown = true;
  down.pointerPosition = engine->ui->ScreenRect(*restart).Center();
  Frame(down);
  EXPECT_FALSE(C().IsGameOver()) << "restarted before the finger came up";
  EXPECT_FALSE(Ui().ShowsGameOver());
}

}  // namespace
}  // namespace ovl::test
