// The leaderboard screen with the online client's board: the tab chosen shows its own span's
// rows, the rows around the player only when the player is outside the ten, the spinner while
// loading, the offline line with this device's best, the last view meanwhile; the name field
// takes typing while it has the keyboard and hands the name on; a refusal is shown; a row's
// control asks to watch that row; and without the online client the board is the local one.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/InputScript.h"
#include "app/StateDump.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/SceneRenderer.h"
#include "engine/sdl/OffscreenTarget.h"
#include "engine/ui/UiTextField.h"
#include "tests/support/FakeOnlineBoard.h"
#include "tests/support/GameFixture.h"
#include "ui/LeaderboardOverlay.h"

namespace ovl::test {
namespace {

class OnlineBoardTest : public GameFixture {
 protected:
  void TearDown() override {
    // The scene lets go of the fake client on its way out, and its texts give their textures
    // back to the picture's target: the game goes first.
    scene.reset();
    engine.reset();
    target.reset();
  }
  static void NoPrompt(Prefs& p) {
    p.SetInt("first_play", 1);
    p.SetInt("has_rated", 2);
  }
  void Connect() {
    Launch(NoPrompt);
    Frames(30);
    scene->ConnectOnlineBoard(&fake);
    fake.screen = &Board();
  }
  void Open(BoardSpan tab = BoardSpan::Day) {
    fake.tab = tab;
    Board().ShowOnline(fake.view, tab);
    Frame();
  }
  LeaderboardOverlay& Board() const { return *scene->BoardOverlay(); }
  bool Shown(const std::string& name) const { return scene->Control(name)->ActiveInHierarchy(); }
  // A part ("rank", "name", "score") of the n-th row control (from 1).
  std::string RowPart(int n, const char* part) const {
    const GameObject* row = scene->Control("leaderboardWatch" + std::to_string(n));
    for (const GameObject* child : row->Children())
      if (child->Name() == part) return child->GetComponent<UiText>()->Text();
    return "(no " + std::string(part) + ")";
  }
  int RowsShown() const {
    int n = 0;
    for (int i = 1; i <= 15; ++i) n += Shown("leaderboardWatch" + std::to_string(i)) ? 1 : 0;
    return n;
  }
  nlohmann::json Dumped() const { return DumpState(*engine, *scene, FrameCount())["leaderboard"]; }
  const GameObject& Named(const char* name) const { return *engine->scene.Find(name); }
  void Type(const std::string& text, int backspaces = 0, bool enter = false) {
    FrameInput in;
    in.typed = text;
    in.backspaces = backspaces;
    in.enterDown = enter;
    Frame(in);
  }
  // A picture of the screen as it is, when OVALITH_PICTURES names a folder to put it in.
  void Picture(const std::string& name) {
    const char* folder = std::getenv("OVALITH_PICTURES");
    if (folder == nullptr) return;
    if (!target) {
      std::string error;
      target = OffscreenTarget::Create(screenWidth, screenHeight, OVALITH_TEST_ASSETS_DIR "/Fonts", &error);
      ASSERT_TRUE(target) << error;
    }
    renderer.Draw(*engine, &scene->MainCamera(), target->Renderer());
    Image image;
    ASSERT_TRUE(target->Renderer().ReadPixels(image));
    const std::string shape = std::to_string(screenWidth) + "x" + std::to_string(screenHeight);
    ASSERT_TRUE(SavePng(image, std::filesystem::path(folder) / (name + "-" + shape + ".png")).Ok());
  }

  // Three spans that differ: 3 rows today, 10 this week, 10 of all time (the player eleventh
  // of all time, with the rows around them).
  void ThreeSpans() {
    fake.view.state = BoardState::Ready;
    fake.view.player = std::string(32, 'f');
    fake.view.spans[0].top = FakeOnlineBoard::Top(3, 'd');
    fake.view.spans[0].top[0].name = "Ann";
    fake.view.spans[0].top[0].score = 41;
    fake.view.spans[1].top = FakeOnlineBoard::Top(10, 'w', 8);
    fake.view.spans[2].top = FakeOnlineBoard::Top(10, 'x');
    auto& all = fake.view.spans[2];
    all.around = {FakeOnlineBoard::Row(10, "P10", 90, 'x'), FakeOnlineBoard::Row(11, "Me", 88, 'f'),
                  FakeOnlineBoard::Row(12, "Bo", 87, 'y')};
    all.around[1].player = fake.view.player;
    all.ownRank = 11;
    all.ownBest = 88;
  }

  FakeOnlineBoard fake;
  std::unique_ptr<OffscreenTarget> target;
  SceneRenderer renderer;
};

TEST_F(OnlineBoardTest, EachTabShowsItsOwnSpansRowsAndIsMarked) {
  Connect();
  ThreeSpans();
  Open(BoardSpan::Day);
  ASSERT_TRUE(Board().IsShowing());
  EXPECT_EQ(RowsShown(), 3);
  EXPECT_EQ(RowPart(1, "rank"), "1");
  EXPECT_EQ(RowPart(1, "name"), "Ann");
  EXPECT_EQ(RowPart(1, "score"), "41");
  EXPECT_EQ(RowPart(3, "name"), "P3");
  const auto colour = [&](const char* tab) { return scene->Control(tab)->GetComponent<UiImage>()->color; };
  const Color chosen = colour("leaderboardTabToday");
  EXPECT_NE(chosen, colour("leaderboardTabWeek"));
  Picture("online-day");

  Press("leaderboardTabWeek");
  ASSERT_EQ(fake.selected, std::vector<BoardSpan>{BoardSpan::Week});
  EXPECT_EQ(RowsShown(), 10);
  EXPECT_EQ(RowPart(7, "name"), "P7");
  // Rows from the eighth on are of players with no name yet: the first four digits of the id.
  EXPECT_EQ(RowPart(8, "name"), "Player wwww");
  EXPECT_EQ(RowPart(10, "score"), "90");
  EXPECT_EQ(colour("leaderboardTabWeek"), chosen);
  EXPECT_NE(colour("leaderboardTabToday"), chosen);
  EXPECT_EQ(Dumped()["tab"], "week");
  EXPECT_EQ(Dumped()["rows"][7], nlohmann::json::parse(R"([8, "Player wwww", 92])"));

  Press("leaderboardTabAll");
  EXPECT_EQ(fake.selected.back(), BoardSpan::All);
  EXPECT_EQ(Dumped()["tab"], "all");
  EXPECT_EQ(Dumped()["state"], "ready");
  EXPECT_EQ(Dumped()["own"], "You: #11 \xC2\xB7 best 88");
  Picture("online-all-around");
}

TEST_F(OnlineBoardTest, TheRowsAroundThePlayerShowOnlyWhenThePlayerIsOutsideTheTen) {
  Connect();
  ThreeSpans();
  Open(BoardSpan::All);
  EXPECT_EQ(RowsShown(), 13);
  EXPECT_TRUE(Named("leaderboardGap").ActiveInHierarchy());
  EXPECT_EQ(RowPart(12, "name"), "Me");
  EXPECT_EQ(RowPart(12, "rank"), "11");
  EXPECT_FALSE(Shown("leaderboardWatch14"));
  EXPECT_EQ(Dumped()["around"].size(), 3u);

  // The same rows with the player fourth: the ten are enough, whatever else came.
  fake.view.spans[2].top[3].player = fake.view.player;
  fake.view.spans[2].ownRank = 4;
  Open(BoardSpan::All);
  EXPECT_EQ(RowsShown(), 10);
  EXPECT_FALSE(Named("leaderboardGap").ActiveInHierarchy());
  EXPECT_FALSE(Shown("leaderboardWatch11"));
  EXPECT_TRUE(Dumped()["around"].empty());
  EXPECT_EQ(Dumped()["own"], "You: #4 \xC2\xB7 best 88");
}

TEST_F(OnlineBoardTest, LoadingShowsTheSpinnerOverTheLastViewAndOfflineTheLocalBest) {
  Connect();
  fake.view.state = BoardState::Loading;
  Open();
  EXPECT_TRUE(Board().SpinnerShown());
  EXPECT_EQ(RowsShown(), 0);
  EXPECT_EQ(Dumped()["state"], "loading");
  // It turns: a quarter of a second later it is drawn at another step.
  const UiImage& spinner = *Board().online.spinner;
  const auto before = spinner.sprite;
  Frames(15);
  EXPECT_NE(spinner.sprite, before);
  Picture("online-loading");

  // The last view kept, while the new answer is on its way.
  ThreeSpans();
  fake.view.state = BoardState::Loading;
  fake.view.cached = true;
  Open(BoardSpan::Day);
  EXPECT_TRUE(Board().SpinnerShown());
  EXPECT_EQ(RowsShown(), 3);
  EXPECT_TRUE(Dumped()["cached"].get<bool>());

  // Offline: the line says so with this device's best, over the same kept rows.
  fake.view.state = BoardState::Offline;
  fake.view.localBest = 17;
  Open(BoardSpan::Day);
  EXPECT_FALSE(Board().SpinnerShown());
  EXPECT_EQ(RowsShown(), 3);
  EXPECT_EQ(Dumped()["own"], "Offline \xC2\xB7 your best here: 17");
  EXPECT_EQ(Dumped()["state"], "offline");
  Picture("online-offline-cached");

  // Offline with nothing kept: the line, and a word in the rows' place.
  fake.view = {};
  fake.view.state = BoardState::Offline;
  fake.view.localBest = 5;
  Open();
  EXPECT_EQ(RowsShown(), 0);
  EXPECT_EQ(Dumped()["own"], "Offline \xC2\xB7 your best here: 5");
  EXPECT_TRUE(Named("leaderboardStatus").ActiveInHierarchy());
  // The service answered with an empty board.
  fake.view.state = BoardState::Ready;
  Open();
  EXPECT_EQ(Board().online.status->Text(), "No scores yet.");
  EXPECT_EQ(Dumped()["own"], nullptr);
}

TEST_F(OnlineBoardTest, TheNameFieldTakesTypingWhileItHasTheKeyboardAndEnterSendsIt) {
  Connect();
  ThreeSpans();
  fake.view.name = "Ann";
  Open();
  UiTextField& field = *Board().online.nameField;
  EXPECT_EQ(field.Text(), "Ann");
  // Typing before the field is pressed goes nowhere.
  Type("xyz");
  EXPECT_EQ(field.Text(), "Ann");
  EXPECT_FALSE(engine->app.textInputWanted);

  Press("leaderboardNameField");
  Frame();
  ASSERT_TRUE(field.Focused());
  EXPECT_TRUE(engine->app.textInputWanted) << "the platform's text input is asked for";
  Type(" Lee", 0);
  EXPECT_EQ(field.Text(), "Ann Lee");
  Type("", 3);
  EXPECT_EQ(field.Text(), "Ann ");
  // Control characters never go in; a Latin-1 letter is one character.
  Type("B\t\x7F\xC3\xB6");
  EXPECT_EQ(field.Text(), "Ann B\xC3\xB6");
  // At most twenty characters.
  Type("abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(field.Text(), "Ann B\xC3\xB6" "abcdefghijklmn");
  EXPECT_EQ(UiTextField::Characters(field.Text()), 20u);
  Picture("online-typing");
  EXPECT_EQ(Dumped()["nameField"]["focused"], true);

  Type("", 14, true);
  ASSERT_EQ(fake.names, std::vector<std::string>{"Ann B\xC3\xB6"});
  EXPECT_FALSE(field.Focused());
  EXPECT_FALSE(engine->app.textInputWanted) << "the keyboard is let go";
  EXPECT_EQ(Dumped()["nameField"]["pending"], true);
  EXPECT_EQ(Board().online.nameNote->Text(), "Sending your name\xE2\x80\xA6");
}

// A press anywhere else lets the keyboard go, as a phone's field does; typing then goes nowhere.
TEST_F(OnlineBoardTest, APressElsewhereLetsTheFieldGo) {
  Connect();
  ThreeSpans();
  Open();
  Press("leaderboardNameField");
  Type("Al");
  ASSERT_TRUE(Board().online.nameField->Focused());
  Press("leaderboardTabWeek");
  EXPECT_FALSE(Board().online.nameField->Focused());
  EXPECT_FALSE(engine->app.textInputWanted);
  Type("x", 1, true);
  EXPECT_EQ(Board().online.nameField->Text(), "Al");
  EXPECT_TRUE(fake.names.empty()) << "Enter without the keyboard sends nothing";
  EXPECT_EQ(fake.selected, std::vector<BoardSpan>{BoardSpan::Week}) << "the press still chose its tab";
  // Closing the board lets it go too.
  Press("leaderboardNameField");
  Frame();
  ASSERT_TRUE(engine->app.textInputWanted);
  Press("leaderboardClose");
  EXPECT_FALSE(Board().IsShowing());
  EXPECT_FALSE(engine->app.textInputWanted);
}

// A script's type and key lines, frame by frame, as the headless runner feeds them.
TEST_F(OnlineBoardTest, AScriptTypesTheNameWithTypeAndKeyLines) {
  Connect();
  ThreeSpans();
  Open();
  std::string error;
  const auto script = Taken(InputScript::Parse("0 type Zoe  Q\n1 key backspace\n1 key backspace\n2 type e\n"
                                               "3 key enter\n",
                                               "name.txt"),
                            error);
  ASSERT_TRUE(script.has_value()) << error;
  Press("leaderboardNameField");
  for (std::uint64_t frame = 0; frame <= 3; ++frame) {
    FrameInput in;
    for (const ScriptEvent& e : script->events)
      if (e.frame == frame) AddTyping(e, in);
    Frame(in);
    if (frame == 1) {
      EXPECT_EQ(Board().online.nameField->Text(), "Zoe ");
    }
  }
  EXPECT_EQ(fake.names, std::vector<std::string>{"Zoe e"});
}

TEST_F(OnlineBoardTest, TheBackKeyLetsTheFieldGoFirstThenClosesTheBoardAndGoesNoFurther) {
  Connect();
  ThreeSpans();
  Open();
  Press("leaderboardNameField");
  Frame();
  ASSERT_TRUE(Board().online.nameField->Focused());
  Back();
  EXPECT_FALSE(Board().online.nameField->Focused());
  EXPECT_FALSE(engine->app.textInputWanted);
  EXPECT_TRUE(Board().IsShowing());
  Back();
  EXPECT_FALSE(Board().IsShowing());
  Frames(30);
  // Neither press reached the menu behind, whose back key offers to leave.
  EXPECT_TRUE(Ui().ShowsMainMenu());
  EXPECT_FALSE(engine->scene.Find("pauseDialogRate")->ActiveInHierarchy());
  EXPECT_FALSE(engine->app.quitRequested);
}

TEST_F(OnlineBoardTest, TheSaveControlSendsTheNameAndARefusalIsShownUnderTheField) {
  Connect();
  ThreeSpans();
  Open();
  Press("leaderboardNameField");
  Type("Bo");
  Press("leaderboardNameSave");
  ASSERT_EQ(fake.names, std::vector<std::string>{"Bo"});
  // The service said no: the line under the field says why, and the name typed stays to mend.
  fake.view.namePending = false;
  fake.view.nameRefusal = "That name is taken.";
  Open();
  EXPECT_TRUE(Board().online.nameNote->Owner().ActiveInHierarchy());
  EXPECT_EQ(Board().online.nameNote->Text(), "That name is taken.");
  EXPECT_EQ(Dumped()["nameField"]["note"], "That name is taken.");
  EXPECT_EQ(Board().online.nameField->Text(), "Bo");
  Picture("online-refused");
  // Taken: the view names the player, the note goes.
  fake.view.nameRefusal.clear();
  fake.view.name = "Bob";
  Open();
  EXPECT_FALSE(Board().online.nameNote->Owner().ActiveInHierarchy());
  EXPECT_EQ(Board().online.nameField->Text(), "Bob");
}

TEST_F(OnlineBoardTest, ARowsControlAsksToWatchThatRowOnTheTabShown) {
  Connect();
  ThreeSpans();
  Open(BoardSpan::All);
  Press("leaderboardWatch3");
  ASSERT_EQ(fake.watched.size(), 1u);
  EXPECT_EQ(fake.watched[0].first.player, fake.view.spans[2].top[2].player);
  EXPECT_EQ(fake.watched[0].first.rank, 3);
  EXPECT_EQ(fake.watched[0].second, BoardSpan::All);
  // The around rows come after the ten: the twelfth control is the player's own row.
  Press("leaderboardWatch12");
  ASSERT_EQ(fake.watched.size(), 2u);
  EXPECT_EQ(fake.watched[1].first.player, fake.view.player);
  EXPECT_EQ(fake.watched[1].first.rank, 11);
  // A control with no row behind it asks nothing.
  Board().WatchRow(14);
  EXPECT_EQ(fake.watched.size(), 2u);
}

// A tall screen takes the board in one column; a short one puts the rows in a column of their
// own beside the tabs and the name, so they keep a readable height.
TEST_F(OnlineBoardTest, TallScreensTakeOneColumnAndShortOnesTwo) {
  struct Case {
    int width, height;
    bool twoColumns;
    bool wholeName;  // a name of twenty characters fits its row
  };
  for (const Case c : {Case{1080, 1920, false, true}, Case{720, 1280, false, true}, Case{1920, 1080, true, true},
                       Case{800, 600, true, true}, Case{720, 720, true, false}, Case{2400, 1080, true, true}}) {
    screenWidth = c.width;
    screenHeight = c.height;
    Connect();
    ThreeSpans();
    fake.view.spans[2].top[1].name = "Twenty characters ab";
    fake.view.state = BoardState::Loading;
    fake.view.nameRefusal = "That name is taken.";
    Open(BoardSpan::All);
    const std::string shape = std::to_string(c.width) + "x" + std::to_string(c.height);
    EXPECT_EQ(Board().TwoColumns(), c.twoColumns) << shape;
    const UiRect card = engine->ui->ScreenRect(Named("leaderboardCard"));
    EXPECT_GE(card.x, 0.0f) << shape;
    EXPECT_GE(card.y, 0.0f) << shape;
    EXPECT_LE(card.x + card.width, static_cast<float>(c.width)) << shape;
    EXPECT_LE(card.y + card.height, static_cast<float>(c.height)) << shape;
    // The ten and the rows around the player keep at least 40 reference units each.
    const UiRect first = engine->ui->ScreenRect(*scene->Control("leaderboardWatch1"));
    const UiRect second = engine->ui->ScreenRect(*scene->Control("leaderboardWatch2"));
    const float scale = engine->scene.FindObjectOfType<Canvas>()->ScaleFactor(c.width, c.height);
    EXPECT_GE((second.y - first.y) / scale, 40.0f - 0.01f) << shape;
    EXPECT_EQ(RowPart(2, "name") == "Twenty characters ab", c.wholeName) << shape << ": " << RowPart(2, "name");
    if (!c.wholeName) {
      EXPECT_EQ(RowPart(2, "name").rfind("\xE2\x80\xA6"), RowPart(2, "name").size() - 3) << shape;
    }
    Picture("online-shape");
    scene.reset();
    engine.reset();
    target.reset();
  }
}

TEST_F(OnlineBoardTest, GameOverSaysWhereTheRoundPlacedOnlyOnceTheServiceHasAnswered) {
  Launch(NoPrompt);
  Frames(30);
  const GameObject& place = Named("gameOverPlace");
  const auto dumped = [&] { return DumpState(*engine, *scene, FrameCount())["texts"]["gameOverPlace"]; };
  // Not connected: an answer of a client the game does not know says nothing.
  fake.place = RoundPlace{BoardSpan::Day, 3};
  StartRound();
  PlayRound(1, 40);
  ASSERT_TRUE(Ui().ShowsGameOver());
  EXPECT_FALSE(place.ActiveInHierarchy());

  scene->ConnectOnlineBoard(&fake);
  fake.place.reset();
  Press("restartButton");
  Frames(40);
  PlayRound(2, 40);
  ASSERT_TRUE(Ui().ShowsGameOver());
  // No answer yet: nothing, not a placeholder.
  Frames(20);
  EXPECT_FALSE(place.ActiveInHierarchy());
  EXPECT_EQ(dumped(), "");
  fake.place = RoundPlace{BoardSpan::Day, 12};
  Frame();
  ASSERT_TRUE(place.ActiveInHierarchy());
  EXPECT_EQ(place.GetComponent<UiText>()->Text(), "#12 today");
  EXPECT_EQ(dumped(), "#12 today");
  // Under the best score.
  const UiRect best = engine->ui->ScreenRect(Named("gameOverTopScore"));
  const UiRect line = engine->ui->ScreenRect(place);
  EXPECT_GE(line.y, best.y + best.height);
  Picture("online-game-over");
  // The next round leaves game over, and the line with it until its own answer comes.
  fake.place.reset();
  Press("restartButton");
  Frames(40);
  EXPECT_FALSE(place.ActiveInHierarchy());
  EXPECT_EQ(dumped(), "");
}

TEST_F(OnlineBoardTest, WithoutTheOnlineClientTheBoardIsTheLocalOne) {
  Launch(NoPrompt);
  Frames(30);
  Press("leaderboardButton");
  Frames(5);
  ASSERT_TRUE(Board().IsShowing());
  EXPECT_FALSE(Named("onlineBoard").ActiveInHierarchy());
  EXPECT_TRUE(Named("leaderboardSubtitle").ActiveInHierarchy());
  EXPECT_TRUE(Named("leaderboardEmpty").ActiveInHierarchy());
  EXPECT_FALSE(Dumped().contains("tab"));
  EXPECT_EQ(Dumped().size(), 3u) << Dumped().dump();
}

}  // namespace
}  // namespace ovl::test
