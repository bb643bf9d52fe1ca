// The services hub's start-up, the leaderboard's sign-in paths, analytics, and the local game
// services of this machine with their leaderboard file.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/PlayerPrefs.h"
#include "platform/FileAnalytics.h"
#include "platform/LocalGameServices.h"
#include "platform/Platform.h"
#include "services/AnalyticsManager.h"
#include "services/GPGSIds.h"
#include "services/LeaderBoardHandler.h"
#include "services/ServicesManager.h"
#include "tests/support/GameFixture.h"
#include "ui/LeaderboardOverlay.h"
#include "ui/MainDialog.h"

namespace ovl::test {
namespace {

namespace fs = std::filesystem;

// Writes down every call the hub's start-up makes of the outside, with what was already set up.
struct Journal {
  // One list shared by the analytics and the game services below, so the order of calls between
  // the two is kept as well as the order within each.
  std::vector<std::string> lines;
  // Reads the running engine at the moment of the call. The scene is still being built then, so
  // objects that are not there yet are reported as 0 and are not an error.
  static std::string State() {
    Scene& scene = Engine::Current().scene;
    const AudioManager* audio = scene.FindObjectOfType<AudioManager>();
    // An audio manager without players counts as not loaded: what matters is that the sounds are
    // there, not the object that will hold them.
    const bool loaded = audio != nullptr && !audio->Players().empty();
    return std::string(" data=") + (DataManager::Instance().Initialized() ? "1" : "0") +
           " audio=" + (loaded ? "1" : "0") + " screens=" + (scene.FindObjectOfType<GameUI>() ? "1" : "0");
  }
};

class JournalAnalytics : public AnalyticsClient {
 public:
  explicit JournalAnalytics(Journal& j) : journal(j) {}
  void LogEvent(std::string_view name) override { journal.lines.push_back("event " + std::string(name) + Journal::State()); }
  // Leaves out the parameters and writes the same line as the plain form, so the journal does not
  // depend on which of the two was called.
  void LogEvent(std::string_view name, const AnalyticsParams&) override { LogEvent(name); }
  Journal& journal;
};

class JournalGameServices : public GameServicesClient {
 public:
  explicit JournalGameServices(Journal& j) : journal(j) {}
  void Initialize(const GameServicesConfiguration&) override { journal.lines.push_back("initialize"); }
  void SetDebugLogging(bool on) override { journal.lines.push_back(on ? "debug on" : "debug off"); }
  void Activate() override { journal.lines.push_back("activate" + Journal::State()); }
  // Answering no is what makes the start-up go on to sign in when an earlier sign-in is
  // remembered.
  bool IsSignedIn() const override { return false; }
  // The completion is not called, so the sign-in stays unanswered and nothing that would follow it
  // gets into the journal.
  void SignIn(Completion) override { journal.lines.push_back("sign in" + Journal::State()); }
  void SubmitScore(std::string_view, std::int64_t score, Completion) override {
    journal.lines.push_back("submit " + std::to_string(score));
  }
  void ShowLeaderboardUI(std::string_view) override { journal.lines.push_back("show"); }
  void ShowAchievementsUI() override {}
  Journal& journal;
};

// Runs the game with game services whose sign-in answer the test chooses. UseLocalServices makes
// the engine and installs the services, then BuildKeepingEngine builds the rest around that same
// engine. The helpers after them read the outcome both from memory and from the files.
class ServicesTest : public GameFixture {
 protected:
  // The local services, with sign-in answering as told; everything else as the game has it.
  void UseLocalServices(SignInOutcome outcome) {
    const fs::path data = dataDir.Path() / "data";
    fs::create_directories(data);
    engine = std::make_unique<Engine>();  // the platform belongs to a run: make that run first
    engine->app.persistentDataPath = data;
    PlatformServices services;
    // The same path that OnBoardFile reads, so the tests see what the services really wrote.
    services.gameServices = std::make_unique<LocalGameServices>(data / "leaderboard.json", outcome);
    Platform::Install(std::move(services));
  }
  // Like Launch, keeping the platform installed for the engine UseLocalServices made.
  void LaunchWith(SignInOutcome outcome, int wantsLeaderboards = 0) {
    // The services must be installed before the scene is built, because building the scene already
    // starts them and may sign in.
    UseLocalServices(outcome);
    BuildKeepingEngine(wantsLeaderboards);
    Frame();
  }
  // Does not make an engine, as a new one would not have the platform just installed. Settings,
  // sound and screens are put in place before the scene, which is built last and runs the start-up
  // from within its constructor.
  void BuildKeepingEngine(int wantsLeaderboards) {
    engine->app.temporaryCachePath = dataDir.Path() / "cache";
    fs::create_directories(engine->app.temporaryCachePath);
    // A fixed seed, so each run of a test plays the same.
    engine->random.Seed(7);
    engine->prefs = std::make_unique<Prefs>(engine->app.persistentDataPath / "settings.json");
    // What an earlier launch saved is read first, and the values a test asks for are set on top of
    // it.
    engine->prefs->Load();
    engine->prefs->SetInt("first_play", 1);
    // Zero means leave it alone, not write a zero: a value saved by an earlier launch in the same
    // folder stays in force.
    if (wantsLeaderboards != 0) engine->prefs->SetInt("wants_leaderboards", wantsLeaderboards);
    engine->audio = std::make_unique<SilentAudioDevice>(OVALITH_TEST_ASSETS_DIR);
    engine->ui = std::make_unique<UiSystem>(engine->scene);
    engine->ui->SetScreenSize(screenWidth, screenHeight);
    // Start-up is finished when this returns; the journal test reads its lines without running a
    // single frame.
    scene = std::make_unique<GameScene>(*engine);
  }
  LeaderBoardHandler& Board() const { return *LeaderBoardHandler::Instance(); }
  bool Showing() const {
    const auto* overlay = engine->scene.FindObjectOfType<LeaderboardOverlay>();
    // Before the board has been built there is no overlay, which counts as not showing.
    return overlay != nullptr && overlay->IsShowing();
  }
  int Wants() const { return engine->prefs->GetInt("wants_leaderboards", 0); }
  // Whether the settings file on disk says so, not only memory.
  int WantsOnDisk() const {
    // Parsing without exceptions turns a missing or broken file into a value that is not an
    // object, and the answer is then 0, the same as for a setting that was not saved.
    const auto j = nlohmann::json::parse(ReadText(engine->prefs->File()), nullptr, false);
    return j.is_object() ? j.value("wants_leaderboards", 0) : 0;
  }
  // The scores in the order of the file, best first. No file gives an empty list, so comparing
  // with an empty list also holds when nothing was written.
  std::vector<std::int64_t> OnBoardFile() const {
    const auto j = nlohmann::json::parse(ReadText(dataDir.Path() / "data" / "leaderboard.json"), nullptr, false);
    std::vector<std::int64_t> out;
    if (!j.is_object()) return out;
    for (const auto& e : j["leaderboards"][GPGSIds::leaderboard_top_players()]) out.push_back(e["score"].get<std::int64_t>());
    return out;
  }
};

TEST_F(ServicesTest, StartUpRunsInItsOrderBeforeAnyScreen) {
  Journal journal;
  engine = std::make_unique<Engine>();
  engine->app.persistentDataPath = dataDir.Path() / "data";
  fs::create_directories(engine->app.persistentDataPath);
  PlatformServices services;
  services.analytics = std::make_unique<JournalAnalytics>(journal);
  services.gameServices = std::make_unique<JournalGameServices>(journal);
  Platform::Install(std::move(services));
  // With an earlier sign-in remembered, the check at the end signs in.
  BuildKeepingEngine(1);

  const std::vector<std::string> expected = {
      "event open data=1 audio=0 screens=0",  // the data store first, the sounds after
      "initialize",
      "debug on",
      "activate data=1 audio=1 screens=0",
      "sign in data=1 audio=1 screens=0",
  };
  // The whole list is compared, so an extra call, a missing one or a swapped pair fails.
  EXPECT_EQ(journal.lines, expected);
  EXPECT_EQ(Application::TargetFrameRate(), 60);
}

TEST_F(ServicesTest, OpenIsLoggedOnceAndNothingElseThroughAPlayedLaunch) {
  Launch();
  StartRound();
  // Turned 20 past the arc's end angle, so the tap finds no arc.
  AlignArc(Arc().CircleMesh().endAngle + 20.0f);  // a miss
  Tap();
  Back();  // declines the continue: the round ends
  ASSERT_TRUE(Ui().ShowsGameOver());
  Frames(40);
  Press("leaderboardButton");
  Frames(3);
  Press("leaderboardClose");
  Press("shareButton");
  Frames(3);

  // The round, its end, the leaderboard and the share button were all used above, so an event sent
  // by any of them would be a second entry here.
  const auto& logged = AnalyticsManager::Instance()->Logged();
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].name, "open");
  EXPECT_TRUE(logged[0].params.empty());
  // And the file has that one line.
  const std::string lines = ReadText(dataDir.Path() / "data" / "analytics.jsonl");
  // Each event is one line closed by a newline, so counting newlines counts events.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
  const auto line = nlohmann::json::parse(lines, nullptr, false);
  ASSERT_TRUE(line.is_object()) << lines;
  EXPECT_EQ(line["name"], "open");
  EXPECT_TRUE(line["params"].empty());
  EXPECT_TRUE(line["time"].is_string());
}

TEST_F(ServicesTest, AFreshInstallMakesNoSignInAtLaunch) {
  // Sign-in is set to succeed, so an attempt at launch would show below as being logged in.
  LaunchWith(SignInOutcome::Succeed);
  Frames(3);
  EXPECT_FALSE(Board().IsLoggedIn());
  EXPECT_FALSE(Showing());
  EXPECT_TRUE(Board().Submitted().empty());
}

// The leaderboard button from a fresh install, signing in as the case says.
struct SignInCase {
  // The starting point of a press and what must be true after it: the remembered wish, whether the
  // board opens, and the scores sent.
  const char* name;
  SignInOutcome outcome;
  int best;
  int wantsAfter;
  bool boardOpens;
  std::vector<std::int64_t> submitted;
};

// Without it, a failing case would be printed as the raw bytes of the struct.
void PrintTo(const SignInCase& c, std::ostream* out) { *out << c.name; }

class LeaderboardButtonTest : public ServicesTest, public ::testing::WithParamInterface<SignInCase> {};

TEST_P(LeaderboardButtonTest, SignsInThenCatchesUpAndOpens) {
  const SignInCase& c = GetParam();
  LaunchWith(c.outcome);
  // Set while signed out, so the best is something the leaderboard does not know yet and has to be
  // caught up with.
  Data().SetTopScore(c.best);
  Press("leaderboardButton");
  // The sign-in's answer comes in a later frame than the press.
  EXPECT_FALSE(Showing());
  // The wish is not remembered at the press but when the sign-in has succeeded.
  EXPECT_EQ(Wants(), 0);
  Frames(4);
  EXPECT_EQ(Showing(), c.boardOpens);
  EXPECT_EQ(Wants(), c.wantsAfter);
  // The saved copy must agree already, or a game closed right after signing in would forget it.
  EXPECT_EQ(WantsOnDisk(), c.wantsAfter);
  EXPECT_EQ(Board().Submitted(), c.submitted);
  // What the handler says it sent and what the file holds must be the same.
  EXPECT_EQ(OnBoardFile(), c.submitted);
}

// A best of 0 still opens the board but sends nothing, while a best of 12 sends 12. Cancelling and
// failing come out alike: no board, no score, and a wish of 0, so the next launch does not ask
// again.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, LeaderboardButtonTest,
    ::testing::Values(SignInCase{"SucceedsWithBestZero", SignInOutcome::Succeed, 0, 1, true, {}},
                      SignInCase{"SucceedsWithBestTwelve", SignInOutcome::Succeed, 12, 1, true, {12}},
                      SignInCase{"IsCancelled", SignInOutcome::Cancel, 12, 0, false, {}},
                      SignInCase{"Fails", SignInOutcome::Fail, 12, 0, false, {}}),
    [](const ::testing::TestParamInfo<SignInCase>& p) { return std::string(p.param.name); });

TEST_F(ServicesTest, ACancelledSignInIsNotTriedAgainAtTheNextLaunch) {
  LaunchWith(SignInOutcome::Cancel);
  Press("leaderboardButton");
  Frames(3);
  // Saved now, because the next launch reads its settings from the same folder.
  engine->prefs->Flush();
  // The scene is built on the engine, so it has to go before UseLocalServices replaces that
  // engine.
  scene.reset();
  // The next launch, on the same settings, with sign-in that would now succeed.
  UseLocalServices(SignInOutcome::Succeed);
  // Passing 0 leaves the saved setting as the cancelled sign-in left it, which is what this launch
  // is to be judged by.
  BuildKeepingEngine(0);
  Frames(3);
  EXPECT_FALSE(Board().IsLoggedIn());
}

TEST_F(ServicesTest, SignedOutARoundsScoreIsDroppedAndOnlyTheBestCatchesUp) {
  LaunchWith(SignInOutcome::Succeed);
  Data().SetTopScore(12);
  Data().SetCurrentScore(7);
  // The round ends with 7 while signed out. That score is not kept for later, as the list of just
  // 12 after the sign-in shows.
  Data().CompleteLevel();
  Frames(2);
  EXPECT_TRUE(Board().Submitted().empty());
  Press("leaderboardButton");
  Frames(3);
  EXPECT_EQ(Board().Submitted(), (std::vector<std::int64_t>{12}));
}

TEST_F(ServicesTest, SignedInTheRoundsOwnScoreReachesTheBoardAtTheRoundsEnd) {
  LaunchWith(SignInOutcome::Succeed, 1);  // signed in before: the launch signs in by itself
  // The launch has asked to sign in; its answer needs a later frame to arrive.
  Frames(2);
  ASSERT_TRUE(Board().IsLoggedIn());
  Data().SetTopScore(12);
  Data().SetCurrentScore(7);
  Data().CompleteLevel();  // below the best: the round's 7 goes, not the best
  // No frame runs in between: the score is sent, and the file written, within the call that ends
  // the round.
  EXPECT_EQ(Board().Submitted(), (std::vector<std::int64_t>{7}));
  EXPECT_EQ(OnBoardFile(), (std::vector<std::int64_t>{7}));
}

TEST_F(ServicesTest, SignedInTheButtonOpensTheBoardAtOnceAndSubmitsNothing) {
  LaunchWith(SignInOutcome::Succeed, 1);
  Frames(2);
  ASSERT_TRUE(Board().IsLoggedIn());
  // A best that the board lacks. Catching up belongs to the sign-in from the button, so opening
  // the board when already signed in must not send it.
  Data().SetTopScore(12);
  ServicesManager::Instance()->TryShowLeaderboard();
  // Already signed in, there is no answer to wait for, so the board is open before the next frame.
  EXPECT_TRUE(Showing());
  EXPECT_TRUE(Board().Submitted().empty());
  // The board takes the back key: it closes, and the game does not quit under it.
  Back();
  EXPECT_FALSE(Showing());
  EXPECT_FALSE(engine->app.quitRequested);
  ASSERT_TRUE(Ui().ShowsMainMenu());
}

TEST_F(ServicesTest, TheCloseControlClosesTheBoardAndPressesBelowItAreTaken) {
  LaunchWith(SignInOutcome::Succeed, 1);
  Frames(2);
  ServicesManager::Instance()->TryShowLeaderboard();
  ASSERT_TRUE(Showing());
  // Play lies under the board: a press there reaches the board's backdrop, not the menu.
  TapAt(engine->ui->ScreenRect(*scene->Control("playButton")).Center());
  // The menu still showing means that the tap did not start a round.
  EXPECT_TRUE(Ui().ShowsMainMenu());
  EXPECT_TRUE(Showing());
  // So does the menu's leave button in its corner, outside the board's card.
  ASSERT_NE(scene->Control("exitButton"), nullptr);
  // Tapped by its place on the screen, so the press goes to whatever lies on top there and not
  // straight to the named button.
  TapAt(engine->ui->ScreenRect(*scene->Control("exitButton")).Center());
  EXPECT_EQ(MainDialog::DialogCount(), 0) << "the exit prompt opened under the board";
  EXPECT_TRUE(Showing());
  // The backdrop takes the presses around the card, but the board's own close control still gets
  // its own.
  Press("leaderboardClose");
  EXPECT_FALSE(Showing());
}

// --- The local game services on their own ---

class LocalGameServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The services give their answers by frame, so even on their own they need a running engine to
    // count frames.
    engine = std::make_unique<Engine>();
    engine->app.persistentDataPath = dir.Path();
  }
  fs::path File() const { return dir.Path() / "leaderboard.json"; }
  // One whole frame with the services' turn inside it. An answer asked for before this call is
  // given during it.
  void NextFrame(LocalGameServices& s) {
    engine->BeginFrame({}, 1.0f / 60.0f);
    s.Pump();
    engine->EndFrame();
  }
  // Declared before the engine, so the folder is removed after the engine is gone.
  TempDir dir;
  std::unique_ptr<Engine> engine;
};

TEST_F(LocalGameServicesTest, ACompletionArrivesInALaterFrameNeverInsideTheCall) {
  LocalGameServices s(File(), SignInOutcome::Succeed);
  s.Activate();
  int calls = 0;
  // Inside a frame: not in this frame, in the next.
  engine->BeginFrame({}, 1.0f / 60.0f);
  // The answer may not come inside the call, so a caller can finish its own work first without
  // being called back halfway through.
  s.SignIn([&](bool ok) {
    EXPECT_TRUE(ok);
    ++calls;
  });
  EXPECT_EQ(calls, 0);
  // Giving the services their turn in the frame of the request must still deliver nothing.
  s.Pump();
  EXPECT_EQ(calls, 0);
  engine->EndFrame();
  NextFrame(s);
  EXPECT_EQ(calls, 1);
  // A further frame must not deliver the same answer again.
  NextFrame(s);
  EXPECT_EQ(calls, 1);
}

TEST_F(LocalGameServicesTest, TheFileIsWrittenWholeRankedAndAFailedWriteLeavesTheLastOne) {
  LocalGameServices s(File(), SignInOutcome::Succeed);
  s.Activate();
  // No completion is needed. Signing in takes effect at once and only its answer waits for a
  // frame, which is why the scores below are accepted without a frame in between.
  s.SignIn(nullptr);
  // Given out of order on purpose: the file must hold 12, 9, 5, so the first and the last place
  // are checked.
  for (int score : {5, 12, 9}) s.SubmitScore("board", score, nullptr);
  const std::string written = ReadText(File());
  const auto j = nlohmann::json::parse(written, nullptr, false);
  ASSERT_TRUE(j.is_object()) << written;
  ASSERT_EQ(j["leaderboards"]["board"].size(), 3u);
  EXPECT_EQ(j["leaderboards"]["board"][0]["score"], 12);
  EXPECT_EQ(j["leaderboards"]["board"][2]["score"], 5);

  // Empty until the answer comes, which keeps a missing answer apart from an answer of false.
  std::optional<bool> result;
  // Makes the write fail just before the new file would take the old one's place. The switch holds
  // for the whole program, so it is turned off right after the one submission.
  testing::SetFailBeforeRename(true);
  s.SubmitScore("board", 40, [&](bool ok) { result = ok; });
  testing::SetFailBeforeRename(false);
  // Compared as text: the file is untouched, not rewritten with the same scores.
  EXPECT_EQ(ReadText(File()), written);
  NextFrame(s);
  ASSERT_TRUE(result.has_value());
  EXPECT_FALSE(*result);
  ASSERT_FALSE(s.Ranked("board").empty());
  EXPECT_EQ(s.Ranked("board")[0].score, 12);  // memory matches the file
}

TEST_F(LocalGameServicesTest, ASecondReaderOfTheFileGetsTheSameScoresAndDates) {
  std::vector<LeaderboardEntry> first;
  {
    // Lives in a block of its own, so it is gone before the second reader starts and the file is
    // all that links the two.
    LocalGameServices s(File(), SignInOutcome::Succeed);
    s.Activate();
    s.SignIn(nullptr);
    for (int score : {5, 12}) s.SubmitScore("board", score, nullptr);
    first = s.Ranked("board");
  }
  ASSERT_EQ(first.size(), 2u);
  LocalGameServices again(File(), SignInOutcome::Succeed);
  again.Activate();
  // Reading the ranking needs no sign-in; that is asked of submissions.
  const std::vector<LeaderboardEntry> read = again.Ranked("board");
  ASSERT_EQ(read.size(), 2u);
  for (std::size_t i = 0; i < read.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(read[i].score, first[i].score);
    // "2026-12-23T08:31:09Z": twenty characters, UTC.
    ASSERT_EQ(first[i].date.size(), 20u) << first[i].date;
    EXPECT_EQ(first[i].date.back(), 'Z');
    EXPECT_EQ(read[i].date, first[i].date);
  }
}

TEST_F(LocalGameServicesTest, ADamagedFileIsKeptAsideWithOneLineAndNotWrittenOver) {
  // Proper JSON with a text where a number belongs, so being readable as JSON is not enough: the
  // types are checked too.
  const std::string damaged = "{\"leaderboards\": {\"board\": [{\"score\": \"many\"}]}}";
  WriteText(File(), damaged);
  std::vector<std::string> lines;
  // The sink holds a reference to the list above and is shared by the whole program, so the one
  // before it is put back before the list goes away.
  const Log::Sink previous =
      Log::SetSink([&](LogLevel level, std::string_view m, const GameObject*) {
        if (level != LogLevel::Info) lines.emplace_back(m);
      });
  LocalGameServices s(File(), SignInOutcome::Succeed);
  s.Activate();
  s.SignIn(nullptr);
  s.SubmitScore("board", 3, nullptr);
  Log::SetSink(previous);

  // One message for loading, signing in and submitting together, not one for each.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].find('\n'), std::string::npos);
  EXPECT_NE(lines[0].find("leaderboard.json"), std::string::npos) << lines[0];
  // The original is kept byte for byte, so its scores could still be rescued by hand.
  EXPECT_EQ(ReadText(dir.Path() / "leaderboard.json.bad"), damaged);
  // The board starts empty after the damaged file was set aside and works as usual: it holds just
  // the new 3.
  ASSERT_EQ(s.Ranked("board").size(), 1u);
  EXPECT_EQ(s.Ranked("board")[0].score, 3);
}

TEST_F(LocalGameServicesTest, ASecondDamagedFileIsNumberedAndTheMessageSaysWhere) {
  // The usual name for a damaged file is taken, so the next one must get a number and leave the
  // first as it was.
  WriteText(dir.Path() / "leaderboard.json.bad", "the first one");
  WriteText(File(), "not json");
  std::vector<std::string> lines;
  const Log::Sink previous =
      Log::SetSink([&](LogLevel, std::string_view m, const GameObject*) { lines.emplace_back(m); });
  LocalGameServices s(File(), SignInOutcome::Succeed);
  s.Activate();
  s.SignIn(nullptr);
  s.SubmitScore("board", 3, nullptr);
  Log::SetSink(previous);
  EXPECT_EQ(ReadText(dir.Path() / "leaderboard.json.bad"), "the first one");
  EXPECT_EQ(ReadText(dir.Path() / "leaderboard.json.bad.1"), "not json");
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find("kept as leaderboard.json.bad.1"), std::string::npos) << lines[0];
}

TEST_F(LocalGameServicesTest, AFileThatCannotBeReadIsLeftAloneAndNeverWrittenOver) {
  // Not damaged content but something that cannot be read at all. There is nothing to judge, so it
  // is neither renamed nor replaced.
  fs::create_directory(File());  // a folder where the board should be
  std::vector<std::string> errors;
  const Log::Sink previous = Log::SetSink([&](LogLevel level, std::string_view m, const GameObject*) {
    if (level == LogLevel::Error) errors.emplace_back(m);
  });
  LocalGameServices s(File(), SignInOutcome::Succeed);
  s.Activate();
  s.SignIn(nullptr);
  s.SubmitScore("board", 3, nullptr);
  // The second submission meets the same obstacle and must not report it again.
  s.SubmitScore("board", 5, nullptr);
  Log::SetSink(previous);
  EXPECT_TRUE(fs::is_directory(File()));
  EXPECT_FALSE(fs::exists(dir.Path() / "leaderboard.json.bad"));
  ASSERT_EQ(errors.size(), 1u) << "said once";
  EXPECT_NE(errors[0].find("left as it is"), std::string::npos) << errors[0];
}

TEST_F(LocalGameServicesTest, SignedOutASubmissionFailsAndWritesNothing) {
  LocalGameServices s(File(), SignInOutcome::Fail);
  s.Activate();
  std::optional<bool> signedIn;
  std::optional<bool> submitted;
  s.SignIn([&](bool ok) { signedIn = ok; });
  // Sent before the sign-in's answer has been delivered. It fails on its own account, and both
  // answers arrive in the next frame.
  s.SubmitScore("board", 3, [&](bool ok) { submitted = ok; });
  NextFrame(s);
  EXPECT_EQ(signedIn, std::optional<bool>(false));
  EXPECT_EQ(submitted, std::optional<bool>(false));
  // A refused submission does not even create an empty board.
  EXPECT_FALSE(fs::exists(File()));
}

// --- Analytics ---

struct ScoreTextCase {
  const char* name;
  float score;
  const char* text;
};
void PrintTo(const ScoreTextCase& c, std::ostream* out) { *out << c.name; }
class ScoreTextTest : public ::testing::TestWithParam<ScoreTextCase> {};

// Whole numbers go without a decimal point. Ten million is the size at which common float
// formatting changes to an exponent, as in 1e+07, which must not reach the event.
TEST_P(ScoreTextTest, IsPlainDecimal) { EXPECT_EQ(ScoreText(GetParam().score), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(Scores, ScoreTextTest,
                         ::testing::Values(ScoreTextCase{"Seven", 7.0f, "7"}, ScoreTextCase{"Zero", 0.0f, "0"},
                                           ScoreTextCase{"Half", 7.5f, "7.5"},
                                           ScoreTextCase{"TenMillion", 1e7f, "10000000"},
                                           ScoreTextCase{"Negative", -3.0f, "-3"}),
                         [](const ::testing::TestParamInfo<ScoreTextCase>& p) { return std::string(p.param.name); });

TEST_F(ServicesTest, TheScoreEventSendsLevelWithTheScoreAsText) {
  Launch();
  AnalyticsManager::Instance()->LogScoreEvent(7.0f);
  const auto& logged = AnalyticsManager::Instance()->Logged();
  // The launch has already logged its "open", so the score event is the second entry.
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_EQ(logged[1].name, "level");
  EXPECT_EQ(logged[1].params, (AnalyticsParams{{"score", "7"}}));
  const std::string lines = ReadText(dataDir.Path() / "data" / "analytics.jsonl");
  // Takes the last line. The search starts before the closing newline, which would otherwise be
  // the one found: in "a\nb\n" it starts at 2 and finds 1, and the text from 2 on is "b\n". With a
  // single line nothing is found, and adding 1 to that result wraps to 0, the start of the text.
  const std::string last = lines.substr(lines.rfind('\n', lines.size() - 2) + 1);
  const auto j = nlohmann::json::parse(last, nullptr, false);
  ASSERT_TRUE(j.is_object()) << last;
  EXPECT_EQ(j["name"], "level");
  EXPECT_EQ(j["params"]["score"], "7");
}

TEST(FileAnalyticsTest, AFailingWriteIsLoggedOnceAndNothingElse) {
  TempDir dir;
  std::vector<std::string> lines;
  const Log::Sink previous = Log::SetSink([&](LogLevel, std::string_view m, const GameObject*) { lines.emplace_back(m); });
  // The folder does not exist and is not created, so both events fail to be written, yet one
  // message is all that may come of it.
  FileAnalytics analytics(dir.Path() / "no-such-folder" / "analytics.jsonl");
  analytics.LogEvent("open");
  analytics.LogEvent("level", {{"score", "7"}});
  Log::SetSink(previous);
  EXPECT_EQ(lines.size(), 1u);
}

// --- OVALITH_SIGN_IN, and the headless runner's dump of the services ---

struct SignInVariableCase {
  const char* name;
  const char* value;  // null: unset
  SignInOutcome outcome;
  int warnings;
};
void PrintTo(const SignInVariableCase& c, std::ostream* out) { *out << c.name; }
class SignInVariableTest : public ::testing::TestWithParam<SignInVariableCase> {
 protected:
  // The environment belongs to the whole program, so it is cleared here even when a check in the
  // test has failed; other tests must not inherit the value.
  void TearDown() override { unsetenv("OVALITH_SIGN_IN"); }
};

TEST_P(SignInVariableTest, ChoosesTheOutcome) {
  const SignInVariableCase& c = GetParam();
  // A variable that is not set is a case of its own, written as null.
  if (c.value != nullptr) {
    setenv("OVALITH_SIGN_IN", c.value, 1);
  } else {
    unsetenv("OVALITH_SIGN_IN");
  }
  int warnings = 0;
  // Put in place just around the one call, so warnings from anywhere else are not counted.
  const Log::Sink previous = Log::SetSink([&](LogLevel level, std::string_view, const GameObject*) {
    if (level == LogLevel::Warning) ++warnings;
  });
  const SignInOutcome outcome = SignInOutcomeFromEnvironment();
  Log::SetSink(previous);
  EXPECT_EQ(outcome, c.outcome);
  EXPECT_EQ(warnings, c.warnings);
}

// A word that is not known behaves like an unset variable, but with one warning, so a typing
// mistake does not pass in silence.
INSTANTIATE_TEST_SUITE_P(Values, SignInVariableTest,
                         ::testing::Values(SignInVariableCase{"Unset", nullptr, SignInOutcome::Succeed, 0},
                                           SignInVariableCase{"Succeed", "succeed", SignInOutcome::Succeed, 0},
                                           SignInVariableCase{"Fail", "fail", SignInOutcome::Fail, 0},
                                           SignInVariableCase{"Cancel", "cancel", SignInOutcome::Cancel, 0},
                                           SignInVariableCase{"Unknown", "maybe", SignInOutcome::Succeed, 1}),
                         [](const ::testing::TestParamInfo<SignInVariableCase>& p) { return std::string(p.param.name); });

TEST(SignInVariableQuoteTest, AStrangeValueIsQuotedShortAndPrintable) {
  // Control characters that would act on a terminal if printed as they are, followed by far more
  // text than a message should carry.
  const std::string value = "\x1b]0;owned\x07\x1b[2J" + std::string(100000, 'x');
  setenv("OVALITH_SIGN_IN", value.c_str(), 1);
  std::vector<std::string> lines;
  const Log::Sink previous = Log::SetSink([&](LogLevel, std::string_view m, const GameObject*) { lines.emplace_back(m); });
  EXPECT_EQ(SignInOutcomeFromEnvironment(), SignInOutcome::Succeed);
  Log::SetSink(previous);
  unsetenv("OVALITH_SIGN_IN");
  ASSERT_EQ(lines.size(), 1u);
  // Control characters are spelled out, and the quote stops after 60 characters of the value,
  // counted before they are spelled out: 14 come from the odd beginning and 46 are x.
  EXPECT_EQ(lines[0], "OVALITH_SIGN_IN='\\x1b]0;owned\\x07\\x1b[2J" + std::string(46, 'x') +
                          "...' is not succeed, fail or cancel; signing in succeeds");
}

// The real program, as a tester outside runs it.
nlohmann::json RunAndDump(const TempDir& dir, const std::string& env, const std::string& script) {
  WriteText(dir.Path() / "script.txt", script);
  const fs::path dump = dir.Path() / "dump.json";
  // The variable stands before the command, so it holds for that one run. Data and cache go into
  // the test's own folder, which makes the run a fresh install, and the script says at which frame
  // to press what.
  const std::string command = env + " '" + std::string(OVALITH_BINARY) + "' --headless --frames 60 --data-dir '" +
                              (dir.Path() / "data").string() + "' --cache-dir '" + (dir.Path() / "cache").string() +
                              "' --input '" + (dir.Path() / "script.txt").string() + "' --dump-state '" +
                              dump.string() + "' > /dev/null 2>&1";
  // A failed run gives null, and a dump that cannot be parsed is no object either, so the caller's
  // one check for an object covers both.
  if (std::system(command.c_str()) != 0) return nullptr;
  return nlohmann::json::parse(ReadText(dump), nullptr, false);
}

TEST(ServicesDumpTest, ACancelledSignInAndTheLikeButtonAsTheDumpShowsThem) {
  TempDir dir;
  // The like button is pressed ten frames after the leaderboard button, which leaves time for the
  // cancelled sign-in to be answered.
  const auto d = RunAndDump(dir, "OVALITH_SIGN_IN=cancel", "5 press leaderboardButton\n15 press likeButton\n");
  ASSERT_TRUE(d.is_object());
  EXPECT_EQ(d["leaderboard"], nlohmann::json({{"IsLoggedIn", false}, {"submitted", nlohmann::json::array()},
                                              {"showing", false}}));
  EXPECT_EQ(d["prefs"]["wants_leaderboards"], 0);
  EXPECT_EQ(d["analytics"], nlohmann::json::parse(R"([{"name": "open", "params": []}])"));
  // One press of the like button gives two addresses: the first fails and the second, tried after
  // it, opens.
  ASSERT_EQ(d["urls"].size(), 2u);
  EXPECT_EQ(d["urls"][0]["ok"], false);
  EXPECT_EQ(d["urls"][1]["ok"], true);
  EXPECT_TRUE(d["share"].empty());
  EXPECT_EQ(d["quit"], false);
}

TEST(ServicesDumpTest, LeavingThroughTheExitPromptAsksToQuit) {
  // The exit button opens the exit prompt the first time; its quit control leaves.
  TempDir first;
  const auto asked = RunAndDump(first, "", "5 press exitButton\n");
  ASSERT_TRUE(asked.is_object());
  EXPECT_EQ(asked["quit"], false);
  // A second folder, so that this run also meets the prompt for the first time and nothing saved
  // by the other one changes it.
  TempDir second;
  // The quit control is pressed 25 frames after the exit button, when the prompt is up. Without
  // that press, as in the run above, the game goes on.
  const auto left = RunAndDump(second, "", "5 press exitButton\n30 press exitRateNo\n");
  ASSERT_TRUE(left.is_object());
  EXPECT_EQ(left["quit"], true);
}

}  // namespace
}  // namespace ovl::test
