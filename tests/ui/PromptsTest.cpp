// The rate prompt, the exit prompt and their dialogs in the real scene: what each stores and
// when it is flushed, which opportunity opens the rate prompt, the one-time exit prompt, the
// open-dialog count behind the shared background, the store links, and the back key.

#include <optional>
#include <ostream>

#include "engine/Application.h"
#include "engine/ui/Animator.h"
#include "tests/support/GameFixture.h"
#include "ui/ExitPopUpUtils.h"
#include "ui/MainDialog.h"
#include "ui/RatePopUp.h"
#include "platform/Deployment.h"
#include "ui/StorePackageIds.h"

namespace ovl::test {
namespace {

// Works the two prompts through their controls or by direct calls, then checks panels, stored
// values, opened links and the quit request. Settings are read both from the running game's Prefs
// and from the file, which tells a value merely set from one that was flushed; NOT_STORED stands
// for a missing key in both. The keys differ by prompt: has_rated follows the rate prompt's
// opportunities, hasRated marks the exit prompt as offered. Launch already uses up the main menu's
// opportunity, while Build runs no frame and leaves it, so that choice decides where a test's
// count begins.
constexpr int NOT_STORED = -100;

class PromptsTest : public GameFixture {
 protected:
  RatePopUp& Rate() const { return scene->RatePrompt(); }
  ExitPopUpUtils& Exits() const { return scene->ExitPrompt(); }
  // The dialog the exit button opens; its yes leads on to Second().
  MainDialog& First() const { return *Exits().pauseDialogRate; }
  MainDialog& Second() const { return *Exits().rateDialog; }
  GameObject& DialogBackground() const { return *First().dailogBG; }
  // A panel under a hidden parent counts as off, and so does a missing component.
  static bool On(const Component* c) { return c != nullptr && c->Owner().ActiveInHierarchy(); }
  bool LikeOn() const { return On(Rate().anim); }
  bool RateOn() const { return On(Rate().rateAnim); }
  bool BackgroundOn() const { return On(Rate().bgAnim); }
  // What a later launch would read: the settings file as last flushed.
  int OnDisk(const std::string& key) const {
    Prefs stored(dataDir.Path() / "data" / "settings.json");
    stored.Load();
    // The default, -100, lies outside the values these tests store (-1 to 3), so a missing key
    // can't pass for a real one.
    return stored.GetInt(key, NOT_STORED);
  }
  int InMemory(const std::string& key) const { return engine->prefs->GetInt(key, NOT_STORED); }
  // A request to quit is just recorded, so a test can go on reading state after it.
  bool Quit() const { return engine->app.quitRequested; }
  const std::vector<std::string>& Urls() const { return engine->app.openedUrls; }
  void Settle() { Frames(30); }  // every prompt animation is over well within half a second
  void ToGameOver() {
    StartRound();
    TapAligned(Arc().CircleMesh().endAngle + 20.0f);  // nothing of the arc survives
    Back();  // declines the continue
    Frames(40);
    // A failed ASSERT in a helper returns from the helper alone; the calling test goes on with the
    // failure recorded.
    ASSERT_TRUE(Ui().ShowsGameOver());
  }
};

void FirstPlayDone(Prefs& p) { p.SetInt("first_play", 1); }

// --- The rate prompt's stored value ----------------------------------------------------------

struct StoredCase {
  std::string name;
  std::optional<int> before;  // "has_rated" before, or none on a fresh install
  bool opens;
  int after;
};
void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.name; }

class RateStoredValueTest : public PromptsTest, public ::testing::WithParamInterface<StoredCase> {};

// Stepping from 1 to 2 is what opens the prompt. OneOpens: memory goes to 2 and the file with it,
// and the background and rate question show. ZeroOnlyCounts: memory goes to 1, the file keeps what
// it had, nothing shows. The stored 2, 3 and -1 are left as they are.
TEST_P(RateStoredValueTest, TryShowMovesTheStoredValueAndFlushesOnlyWhenItOpens) {
  const StoredCase& c = GetParam();
  // No frame runs, so the menu's own opportunity has not been taken.
  Build([&](Prefs& p) {
    FirstPlayDone(p);
    if (c.before) p.SetInt("has_rated", *c.before);
  });
  const int diskBefore = OnDisk("has_rated");
  // HasRated is true for exactly 2: a stored 3 gives false even though it doesn't open the prompt
  // either.
  EXPECT_EQ(Rate().HasRated(), c.before == 2);
  EXPECT_EQ(Rate().TryShow(), c.opens);
  EXPECT_EQ(InMemory("has_rated"), c.after);
  EXPECT_EQ(OnDisk("has_rated"), c.opens ? c.after : diskBefore) << "flushed exactly when the prompt opens";
  EXPECT_EQ(BackgroundOn(), c.opens);
  EXPECT_EQ(RateOn(), c.opens);
  EXPECT_EQ(Rate().HasRated(), c.after == 2);
  EXPECT_EQ(InMemory("hasRated"), NOT_STORED) << "the exit prompt's flag is not the rate prompt's";
}

INSTANTIATE_TEST_SUITE_P(Values, RateStoredValueTest,
                         ::testing::Values(StoredCase{"FreshInstallOnlyCounts", std::nullopt, false, 1},
                                           StoredCase{"ZeroOnlyCounts", 0, false, 1},
                                           StoredCase{"OneOpens", 1, true, 2},
                                           StoredCase{"TwoNeverOpensAgain", 2, false, 2},
                                           StoredCase{"ThreeChangesNothing", 3, false, 3},
                                           StoredCase{"NegativeChangesNothing", -1, false, -1}),
                         [](const ::testing::TestParamInfo<StoredCase>& p) { return p.param.name; });

TEST_F(PromptsTest, OnAFreshInstallTheSecondOpportunityOpensThePromptAndTheThirdDoesNot) {
  Build(FirstPlayDone);
  EXPECT_FALSE(Rate().TryShow());
  EXPECT_EQ(InMemory("has_rated"), 1);
  EXPECT_EQ(OnDisk("has_rated"), NOT_STORED) << "the first opportunity is not flushed";
  EXPECT_TRUE(Rate().TryShow());
  EXPECT_EQ(OnDisk("has_rated"), 2);
  EXPECT_TRUE(BackgroundOn());
  EXPECT_TRUE(RateOn());
  EXPECT_TRUE(LikeOn()) << "the like question stands in front of the rate question";
  EXPECT_FALSE(Rate().TryShow());
  EXPECT_TRUE(Rate().HasRated());
}

// CheckRate is called in place of playing rounds. The stored value is 1 from the launch on, so a
// TryShow in any of the first four calls would open the prompt; their silence shows that rounds
// are counted before one is passed on as an opportunity.
TEST_F(PromptsTest, TheMenuIsTheFirstOpportunityAndTheFifthEndedRoundTheSecond) {
  Launch();
  EXPECT_EQ(InMemory("has_rated"), 1) << "the main menu of the first launch";
  EXPECT_FALSE(BackgroundOn());
  for (int round = 1; round <= 4; ++round) {
    Inside().CheckRate();
    EXPECT_FALSE(BackgroundOn()) << "round " << round;
  }
  Inside().CheckRate();
  EXPECT_TRUE(BackgroundOn());
  EXPECT_TRUE(RateOn());
  EXPECT_TRUE(Ui().HasRated());
}

// --- The rate prompt's answers -----------------------------------------------------------------

struct AnswerCase {
  std::string name;
  // Pressed in order, each given time to settle; the three panel flags below describe the screen
  // after the last one.
  std::vector<std::string> presses;  // "back" is the back key
  bool like;
  bool rate;
  bool background;
  bool opensStore;
};
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class RateAnswerTest : public PromptsTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(RateAnswerTest, EachAnswerLeavesThePanelsItShouldAndOnlyYesOpensTheStore) {
  const AnswerCase& c = GetParam();
  // With 1 stored, this launch's main menu is the second opportunity, so the prompt is open before
  // the first press.
  Launch([](Prefs& p) {
    FirstPlayDone(p);
    p.SetInt("has_rated", 1);
  });
  ASSERT_TRUE(BackgroundOn()) << "the main menu of this launch opens the prompt";
  for (const std::string& press : c.presses) {
    if (press == "back") {
      Back();
    } else {
      Press(press);
    }
    // Panels go off once their animations are over, so the next press and the checks wait for
    // that.
    Settle();
  }
  EXPECT_EQ(LikeOn(), c.like);
  EXPECT_EQ(RateOn(), c.rate);
  EXPECT_EQ(BackgroundOn(), c.background);
  const std::vector<std::string> store{StoreLink(Deployment::Get().rateStorePackageId)};
  EXPECT_EQ(Urls(), c.opensStore ? store : std::vector<std::string>{});
  EXPECT_FALSE(Quit()) << "the rate prompt never ends the game";
  EXPECT_TRUE(Ui().ShowsMainMenu()) << "no press reached the play control beneath";
  EXPECT_FALSE(First().Owner().ActiveInHierarchy()) << "the back key answered the rate prompt, not the exit prompt";
}

// Back counts as the no of whichever question is in front: alone it matches likeNo, after likeYes
// it matches rateNo.
INSTANTIATE_TEST_SUITE_P(
    Answers, RateAnswerTest,
    ::testing::Values(AnswerCase{"LikeNoClosesEverything", {"likeNo"}, false, false, false, false},
                      AnswerCase{"LikeYesLeavesTheRateQuestion", {"likeYes"}, false, true, true, false},
                      AnswerCase{"RateYesOpensTheStore", {"likeYes", "rateYes"}, false, false, false, true},
                      AnswerCase{"RateNoClosesEverything", {"likeYes", "rateNo"}, false, false, false, false},
                      AnswerCase{"BackAnswersNo", {"back"}, false, false, false, false},
                      AnswerCase{"BackOnTheRateQuestionAnswersNo", {"likeYes", "back"}, false, false, false, false}),
    [](const ::testing::TestParamInfo<AnswerCase>& p) { return p.param.name; });

// --- The exit prompt ------------------------------------------------------------------------

enum class Screen { MainMenu, GameOver };

class ExitPromptTest : public PromptsTest, public ::testing::WithParamInterface<Screen> {
 protected:
  bool Showing() const { return GetParam() == Screen::MainMenu ? Ui().ShowsMainMenu() : Ui().ShowsGameOver(); }
};

// A plain launch leaves has_rated at 1 and no prompt open, so the back key has nothing to answer
// and reaches the screen. The game-over case plays one round, short of the five that would open
// the rate prompt.
TEST_P(ExitPromptTest, TheBackKeyQuitsAtOnceWithoutThePrompt) {
  Launch();
  if (GetParam() == Screen::GameOver) ToGameOver();
  Back();
  EXPECT_TRUE(Quit()) << "the back key on this screen leaves at once";
  EXPECT_FALSE(First().Owner().ActiveInHierarchy());
  EXPECT_FALSE(DialogBackground().ActiveInHierarchy());
  EXPECT_EQ(MainDialog::DialogCount(), 0);
  // Missing and 0 both pass; just a flushed 1 would mean the offer was made.
  EXPECT_NE(OnDisk("hasRated"), 1) << "the exit prompt was not offered";
}

// Two back presses with different results: the first is used up by the open dialog, the second
// finds nothing open and quits.
TEST_F(PromptsTest, TheBackKeyClosesTheExitButtonsPromptBeforeItQuits) {
  Launch();
  Press("exitButton");
  EXPECT_FALSE(Quit());
  EXPECT_TRUE(First().Owner().ActiveInHierarchy());
  EXPECT_TRUE(DialogBackground().ActiveInHierarchy());
  EXPECT_EQ(MainDialog::DialogCount(), 1);
  EXPECT_EQ(OnDisk("hasRated"), 1) << "set and flushed before the dialog opens";
  // A tap on the dialog reaches neither the screen's full-screen control nor the board.
  Tap();
  Settle();
  EXPECT_TRUE(Ui().ShowsMainMenu());
  EXPECT_TRUE(First().Owner().ActiveInHierarchy());
  // Back closes the dialog without a choice and without quitting.
  const int hasRatedBefore = InMemory("has_rated");
  Back();
  Settle();
  EXPECT_FALSE(Quit());
  EXPECT_FALSE(First().Owner().ActiveInHierarchy());
  EXPECT_FALSE(DialogBackground().ActiveInHierarchy());
  EXPECT_EQ(MainDialog::DialogCount(), 0);
  EXPECT_EQ(InMemory("has_rated"), hasRatedBefore) << "the rate prompt's value is not the exit prompt's";
  Back();
  EXPECT_TRUE(Quit()) << "with nothing open, the back key quits";
}

INSTANTIATE_TEST_SUITE_P(Screens, ExitPromptTest, ::testing::Values(Screen::MainMenu, Screen::GameOver),
                         [](const ::testing::TestParamInfo<Screen>& p) {
                           return std::string(p.param == Screen::MainMenu ? "MainMenu" : "GameOver");
                         });

// The offer is spent when the dialog opens, not when it is answered: backing out without a choice
// still makes the second press quit.
TEST_F(PromptsTest, TheMenusExitButtonAsksOnceThenQuits) {
  Launch();
  ASSERT_TRUE(scene->Control("exitButton")->ActiveInHierarchy());
  Press("exitButton");
  EXPECT_TRUE(First().Owner().ActiveInHierarchy());
  EXPECT_FALSE(Quit());
  Back();
  Settle();
  Press("exitButton");
  EXPECT_TRUE(Quit());
}

TEST_F(PromptsTest, TheExitButtonBelongsToTheMainMenuOnly) {
  Launch();
  StartRound();
  EXPECT_FALSE(scene->Control("exitButton")->ActiveInHierarchy());
}

struct ExitChoiceCase {
  std::string name;
  std::vector<std::string> before;  // presses on the way to the last one
  // Pressed without settling afterwards, because the frames up to the quit are counted from it.
  std::string last;
  bool opensStore;
  // 0 means the quit is already requested when Press returns; 1 means it comes with the next
  // frame.
  int framesToQuit;  // after the press has come up
};
void PrintTo(const ExitChoiceCase& c, std::ostream* os) { *os << c.name; }

class ExitChoiceTest : public PromptsTest, public ::testing::WithParamInterface<ExitChoiceCase> {};

TEST_P(ExitChoiceTest, EachExitChoiceQuitsOnItsFrame) {
  const ExitChoiceCase& c = GetParam();
  Launch();
  Press("exitButton");
  for (const std::string& press : c.before) {
    Press(press);
    Settle();
  }
  Press(c.last);
  const std::vector<std::string> store{StoreLink(Deployment::Get().exitStorePackageId)};
  EXPECT_EQ(Urls(), c.opensStore ? store : std::vector<std::string>{});
  // For exitStore with 1: not quit at frame 0, one frame runs, then quit. With 0 the loop is
  // skipped and the check below comes straight after the press.
  for (int i = 0; i < c.framesToQuit; ++i) {
    EXPECT_FALSE(Quit()) << "frame " << i;
    Frame();
  }
  EXPECT_TRUE(Quit());
}

INSTANTIATE_TEST_SUITE_P(Choices, ExitChoiceTest,
                         ::testing::Values(ExitChoiceCase{"NoQuitsAtOnce", {}, "exitRateNo", false, 0},
                                           ExitChoiceCase{"StoreQuitsOneFrameAfterTheLink", {"exitRateYes"}, "exitStore", true, 1},
                                           ExitChoiceCase{"QuitQuitsAtOnce", {"exitRateYes"}, "exitQuit", false, 0}),
                         [](const ::testing::TestParamInfo<ExitChoiceCase>& p) { return p.param.name; });

TEST_F(PromptsTest, YesToRatingLeadsToTheStoreDialogAndKeepsTheGameRunning) {
  Launch();
  Press("exitButton");
  Press("exitRateYes");
  Settle();
  EXPECT_FALSE(First().Owner().ActiveInHierarchy()) << "its exit animation switched it off";
  EXPECT_TRUE(Second().Owner().ActiveInHierarchy());
  EXPECT_TRUE(DialogBackground().ActiveInHierarchy());
  // Still 1 after the swap: the first dialog's closing takes one off and the second's opening puts
  // one on.
  EXPECT_EQ(MainDialog::DialogCount(), 1);
  EXPECT_FALSE(Quit());
  EXPECT_TRUE(Urls().empty());
}

// --- The open-dialog count ------------------------------------------------------------------

TEST_F(PromptsTest, TheSharedBackgroundFollowsTheCountOfOpenDialogs) {
  Launch();
  First().ShowDialog();
  Second().ShowDialog();
  EXPECT_EQ(MainDialog::DialogCount(), 2);
  First().DismissDialog();
  Settle();
  EXPECT_EQ(MainDialog::DialogCount(), 1);
  EXPECT_TRUE(DialogBackground().ActiveInHierarchy()) << "one dialog is still open";
  EXPECT_FALSE(First().Owner().ActiveInHierarchy());
  EXPECT_TRUE(Second().Owner().ActiveInHierarchy());
  Second().DismissDialog();
  // Checked before any frame runs: the count and the background change within the call, while the
  // dialog's own object is checked after its animation.
  EXPECT_EQ(MainDialog::DialogCount(), 0);
  EXPECT_FALSE(DialogBackground().ActiveInHierarchy());
  Settle();
  EXPECT_FALSE(Second().Owner().ActiveInHierarchy());
  // Dismissing a dialog that is not open still counts.
  Second().DismissDialog();
  EXPECT_EQ(MainDialog::DialogCount(), -1);
  First().ShowDialog();
  EXPECT_EQ(MainDialog::DialogCount(), 0);
  // The count is 0 here, up from -1, so showing the background can't depend on a positive count.
  EXPECT_TRUE(DialogBackground().ActiveInHierarchy()) << "showing a dialog always shows the background";
}

TEST_F(PromptsTest, EachRunOfTheGameCountsItsOwnDialogs) {
  Launch();
  First().ShowDialog();
  ASSERT_EQ(MainDialog::DialogCount(), 1);
  // The count is read without an instance, so it isn't tied to one scene; the second launch has to
  // bring it back to 0, or the old 1 would carry over with no dialog open.
  Launch();
  EXPECT_EQ(MainDialog::DialogCount(), 0);
}

}  // namespace
}  // namespace ovl::test
