// Watching a round inside the game: the menu's and game over's watch buttons show only when
// there is a replay to watch; pressing one plays it to its outcome on an engine of its own and
// comes back to the screen the player left, with nothing of the player's changed or written; a
// tap or the back key ends it early. And a round played headless is exported, verified and
// watched with the command line.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include "app/Autoplayer.h"
#include "app/ReplayWatch.h"
#include "engine/Files.h"
#include "engine/sdl/OffscreenTarget.h"
#include "platform/Platform.h"
#include "replay/ReplayRecorder.h"
#include "tests/support/FakeOnlineBoard.h"
#include "tests/support/GameFixture.h"
#include "ui/LeaderboardOverlay.h"
#include "ui/GameUI.h"

namespace ovl::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct Result {
  int status = -1;
  std::string output;
};

Result RunGame(const std::string& arguments) {
  // Piece by piece: g++ 12 warns of a false overlap in a chain of string temporaries.
  std::string command = "'";
  command += OVALITH_BINARY;
  command += "' ";
  command += arguments;
  command += " 2>&1";
  const CommandRun run = RunCommand(command);
  return {run.status, run.output};
}

// Every file of a folder but the lock, by name.
std::map<std::string, std::vector<std::uint8_t>> Files(const fs::path& folder) {
  std::map<std::string, std::vector<std::uint8_t>> out;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name != "ovalith.lock") out[name] = ReadRegularFile(entry.path()).ValueOr({});
  }
  return out;
}

class WatchRunTest : public ::testing::Test {
 protected:
  fs::path Data() const { return dir.Path() / "data"; }
  fs::path File(const std::string& name) const { return dir.Path() / name; }
  std::string Headless(const std::string& more) const {
    return "--headless --seed 3 --data-dir '" + Data().string() + "' --cache-dir '" + (dir.Path() / "cache").string() +
           "' " + more;
  }
  std::string Script(const std::string& name, const std::string& lines) const {
    std::ofstream(File(name)) << lines;
    return File(name).string();
  }
  json Dump(const std::string& name) const {
    const auto read = ReadRegularFile(File(name));
    EXPECT_TRUE(read.Ok()) << name << " was not written";
    return read ? json::parse(*read) : json::object();
  }
  static bool Active(const json& dump, const char* control) { return dump["controls"][control]["active"].get<bool>(); }

  // A script line that writes a dump (or a picture) into the test's folder.
  std::string At(int frame, const std::string& action, const std::string& file) const {
    return std::to_string(frame) + " " + action + " " + File(file).string() + "\n";
  }
  // Plays rounds with a tap every half second from frame 60 to 900 (seed 3: the best one scores
  // 2, the last one, of no point, has ended on game over by frame 1200), then goes on with `more`.
  Result PlayRounds(const std::string& more, int frames) const {
    std::string lines = At(0, "dump", "menu.json") + "5 press playButton\n";
    for (int f = 60; f <= 900; f += 30) lines += std::to_string(f) + " tap\n";
    lines += At(1199, "dump", "over.json") + more;
    return RunGame(Headless("--frames " + std::to_string(frames) + " --input '" + Script("play.txt", lines) + "'"));
  }

  void SetUp() override {
    fs::create_directories(Data());
    fs::permissions(Data(), fs::perms::owner_all, fs::perm_options::replace);
    // The tutorial has been seen (Play starts a round), and the like prompt asked.
    std::ofstream(Data() / "settings.json") << "{\"first_play\":1,\"has_rated\":2}";
  }

  TempDir dir;
};

TEST_F(WatchRunTest, AHeadlessRoundIsExportedVerifiedAndWatched) {
  const Result played = PlayRounds("", 1200);
  ASSERT_EQ(played.status, 0) << played.output;
  ASSERT_TRUE(fs::exists(Data() / "last.replay"));
  const Result verified = RunGame("--verify '" + (Data() / "last.replay").string() + "'");
  EXPECT_EQ(verified.status, 0) << verified.output;
  EXPECT_NE(verified.output.find("\"matches\":true"), std::string::npos) << verified.output;
  const Result watched = RunGame("--headless --screenshot '" + File("watched.png").string() + "' --replay '" +
                                 (Data() / "last.replay").string() + "'");
  EXPECT_EQ(watched.status, 0) << watched.output;
  const std::vector<std::uint8_t> png = ReadRegularFile(File("watched.png")).ValueOr({});
  ASSERT_GE(png.size(), 8u);
  EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
}

TEST_F(WatchRunTest, TheButtonsShowOnlyWhenThereIsARoundToWatch) {
  // A first launch: no replay yet, so neither button; pressing where the menu's would be
  // starts nothing.
  const Result played = PlayRounds("", 1200);
  ASSERT_EQ(played.status, 0) << played.output;
  const json menu = Dump("menu.json");
  EXPECT_FALSE(Active(menu, "watchBestButton"));
  EXPECT_FALSE(Active(menu, "watchLastButton"));
  const json over = Dump("over.json");
  ASSERT_TRUE(over["screens"]["gameOver"].get<bool>()) << over["screens"];
  EXPECT_TRUE(Active(over, "watchLastButton"));
  EXPECT_FALSE(Active(over, "watchBestButton"));

  // The next launch's menu offers the best round, and game over is not on.
  const Result next = RunGame(Headless("--frames 40 --dump-state '" + File("next.json").string() + "'"));
  ASSERT_EQ(next.status, 0) << next.output;
  const json again = Dump("next.json");
  ASSERT_TRUE(again["screens"]["mainMenu"].get<bool>());
  EXPECT_TRUE(Active(again, "watchBestButton"));
  EXPECT_FALSE(Active(again, "watchLastButton"));
}

TEST_F(WatchRunTest, TheBestRoundPlaysToItsOutcomeAndTheMenuComesBackUntouched) {
  ASSERT_EQ(PlayRounds("", 1200).status, 0);
  const auto before = Files(Data());
  ASSERT_TRUE(before.count("best.replay"));
  const std::string analyticsBefore(before.at("analytics.jsonl").begin(), before.at("analytics.jsonl").end());

  // The press clicks as it comes up (frame 31); the watch begins with its launch's frame in the
  // next one. The best round is 151 frames, then its outcome shows for three seconds.
  const std::string script = Script("watch.txt", "30 press watchBestButton\n" + At(32, "dump", "start.json") +
                                                    At(100, "dump", "middle.json") + At(200, "dump", "end.json") +
                                                    At(600, "dump", "back.json") + "601 quit\n");
  const Result r = RunGame(Headless("--frames 1000 --input '" + script + "'"));
  ASSERT_EQ(r.status, 0) << r.output;

  const json start = Dump("start.json");
  ASSERT_TRUE(start.contains("watching")) << "the press did not start the watch";
  EXPECT_EQ(start["watching"]["replay"], "best");
  EXPECT_EQ(start["score"]["CurrentScore"], 0);
  const json middle = Dump("middle.json");
  EXPECT_EQ(middle["watching"]["roundFrame"], 68);  // frames 33 to 100 of the run
  EXPECT_EQ(middle["score"]["CurrentScore"], 1) << "the score counts as it did";
  const json end = Dump("end.json");
  EXPECT_TRUE(end["watching"]["ended"].get<bool>());
  EXPECT_TRUE(end["watching"]["matches"].get<bool>());
  EXPECT_EQ(end["score"]["CurrentScore"], 2) << "the watched round scores what it scored";
  // The watch has its own store: the player's best is not its.
  const json back = Dump("back.json");
  EXPECT_FALSE(back.contains("watching"));
  EXPECT_TRUE(back["screens"]["mainMenu"].get<bool>());
  EXPECT_EQ(back["score"]["TopScore"], 2);
  EXPECT_TRUE(Active(back, "watchBestButton"));

  // Nothing of the player's was written: only the launch's own line in the analytics log.
  auto after = Files(Data());
  const std::string analyticsAfter(after.at("analytics.jsonl").begin(), after.at("analytics.jsonl").end());
  ASSERT_EQ(analyticsAfter.compare(0, analyticsBefore.size(), analyticsBefore), 0);
  const std::string added = analyticsAfter.substr(analyticsBefore.size());
  EXPECT_EQ(std::count(added.begin(), added.end(), '\n'), 1) << added;
  EXPECT_EQ(added.rfind("{\"name\":\"open\"", 0), 0u) << added;
  after.erase("analytics.jsonl");
  auto same = before;
  same.erase("analytics.jsonl");
  EXPECT_EQ(after, same);
}

// A tap or the back key ends the watch at once, and is spent on it: game over does not restart,
// and the back key does not quit.
TEST_F(WatchRunTest, ATapOrTheBackKeyEndsTheWatchAndGoesNoFurther) {
  for (const std::string action : {"tap", "back"}) {
    SCOPED_TRACE(action);
    const Result r = PlayRounds("1200 press watchLastButton\n" + At(1240, "dump", "watching.json") + "1250 " + action +
                                    "\n" + At(1250, "dump", "ended.json") + At(1400, "dump", "later.json"),
                                1401);
    ASSERT_EQ(r.status, 0) << r.output;
    const json over = Dump("over.json");
    ASSERT_TRUE(over["screens"]["gameOver"].get<bool>());
    const json watching = Dump("watching.json");
    ASSERT_TRUE(watching.contains("watching"));
    EXPECT_EQ(watching["watching"]["replay"], "last");
    EXPECT_FALSE(watching["watching"]["ended"].get<bool>()) << "the last round is longer than 40 frames";
    for (const char* name : {"ended.json", "later.json"}) {
      const json back = Dump(name);
      EXPECT_FALSE(back.contains("watching")) << name;
      EXPECT_TRUE(back["screens"]["gameOver"].get<bool>()) << name;
      EXPECT_EQ(back["score"], over["score"]) << name;
      EXPECT_FALSE(back["quit"].get<bool>()) << name;
    }
    EXPECT_EQ(Dump("later.json")["frame"], 1400) << "the run went on to its end";
    fs::remove_all(Data());
    SetUp();
  }
}

// ---------------------------------------------------------------------------------------------
// In the process: the watch on an engine of its own while the player's waits.

class WatchInGameTest : public GameFixture {
 protected:
  // The tutorial seen and the like prompt asked: nothing covers the screens.
  static void NoPrompt(Prefs& p) {
    p.SetInt("first_play", 1);
    p.SetInt("has_rated", 2);
  }
  // ... and game over fades in.
  void PlayRound(int clean) { GameFixture::PlayRound(clean, 40); }
  bool Shown(const char* control) const { return scene->Control(control)->ActiveInHierarchy(); }
};

TEST_F(WatchInGameTest, EachButtonShowsOnItsScreenOnlyWithItsReplay) {
  Launch(NoPrompt);
  Frames(30);
  // No recorder: nothing to watch anywhere.
  EXPECT_FALSE(Shown("watchBestButton"));
  StartRound();
  PlayRound(1);
  ASSERT_TRUE(Ui().ShowsGameOver());
  EXPECT_FALSE(Shown("watchLastButton"));
  EXPECT_FALSE(Shown("watchBestButton"));

  replay::ReplayRecorder recorder(C(), engine->app.persistentDataPath);
  scene->SetReplays(&recorder);
  Frame();
  EXPECT_FALSE(Shown("watchLastButton")) << "the round on screen was not recorded";
  Press("restartButton");
  Frames(40);
  PlayRound(2);
  ASSERT_TRUE(Ui().ShowsGameOver());
  EXPECT_TRUE(Shown("watchLastButton"));
  EXPECT_FALSE(Shown("watchBestButton"));
  Press("watchLastButton");
  EXPECT_EQ(scene->TakeWatchRequest(), GameScene::Watch::Last);
  EXPECT_EQ(scene->TakeWatchRequest(), std::nullopt) << "a press asks once";

  C().BackToMainMenu();
  Frames(60);
  ASSERT_TRUE(Ui().ShowsMainMenu());
  EXPECT_TRUE(Shown("watchBestButton"));
  EXPECT_FALSE(Shown("watchLastButton"));
  Press("watchBestButton");
  EXPECT_EQ(scene->TakeWatchRequest(), GameScene::Watch::Best);
}

TEST_F(WatchInGameTest, ThePlayersStoreSettingsServicesAndBoardAreAsTheyWereAfterAWatch) {
  Launch(NoPrompt);
  replay::ReplayRecorder recorder(C(), engine->app.persistentDataPath);
  scene->SetReplays(&recorder);
  StartRound();
  PlayRound(3);
  C().BackToMainMenu();
  Frames(60);
  ASSERT_TRUE(Ui().ShowsMainMenu());
  const auto files = Files(engine->app.persistentDataPath);
  ASSERT_TRUE(files.count("best.replay"));
  DataManager* store = &Data();
  const int best = Data().TopScore();
  ASSERT_EQ(best, 3);
  Engine* player = &Engine::Current();
  const float ringAngle = CurrentRing().Owner().LocalEulerAngles().z;
  const double time = Now();
  engine->prefs->SetInt("watch_test_mark", 41);  // a setting of this run, not yet saved
  const GameServicesClient* services = &Platform::GameServices();
  const SystemBridge* bridge = &Platform::System();

  {
    std::string error;
    auto screen = OffscreenTarget::Create(screenWidth, screenHeight, OVALITH_TEST_ASSETS_DIR "/Fonts", &error);
    ASSERT_TRUE(screen) << error;
    std::string why;
    auto watch = ReplayWatch::Open(recorder.BestRoundBytes(), screen->Renderer(), OVALITH_TEST_ASSETS_DIR, false, &why);
    ASSERT_TRUE(watch) << why;
    EXPECT_NE(&Engine::Current(), player);
    EXPECT_EQ(DataManager::Instance().TopScore(), 0) << "the watch's store is its own";
    EXPECT_NE(&Platform::GameServices(), services) << "the watch's services are its own";
    int frames = 0;
    for (; frames < 5000; ++frames) {
      if (watch->Next().over) break;
    }
    EXPECT_TRUE(watch->Ended());
    EXPECT_TRUE(watch->Verification().matches) << watch->Verification().reason;
    EXPECT_EQ(DataManager::Instance().CurrentScore(), 3);
    EXPECT_GE(frames, 180) << "the outcome stays three seconds";
  }

  EXPECT_EQ(&Engine::Current(), player);
  EXPECT_EQ(&Data(), store) << "the player's store is the same object";
  EXPECT_EQ(Data().TopScore(), best);
  EXPECT_TRUE(Data().Initialized());
  EXPECT_EQ(engine->prefs->GetInt("watch_test_mark", 0), 41);
  EXPECT_EQ(&Platform::GameServices(), services) << "the player's services were put back";
  EXPECT_EQ(&Platform::System(), bridge);
  EXPECT_EQ(CurrentRing().Owner().LocalEulerAngles().z, ringAngle);
  EXPECT_EQ(Now(), time);
  EXPECT_EQ(Files(engine->app.persistentDataPath), files);
  // The menu plays on: a round begins and is recorded as before.
  StartRound();
  PlayRound(1);
  EXPECT_EQ(Data().TopScore(), 3);
  EXPECT_TRUE(Shown("watchLastButton"));
}

// A round fetched from the online board: the client hands its bytes over, and they play as the
// menu's best does, on an engine of their own, with the board waiting behind.
class WatchFetchedTest : public WatchInGameTest {
 protected:
  void TearDown() override {
    // The scene lets go of the fake client on its way out: it goes first.
    scene.reset();
    engine.reset();
  }
  FakeOnlineBoard fake;
};

TEST_F(WatchFetchedTest, AFetchedRoundIsWatchedAsTheBestIsAndTheBoardIsBackAfter) {
  Launch(NoPrompt);
  Frames(30);
  scene->ConnectOnlineBoard(&fake);
  ASSERT_TRUE(fake.playReplay) << "the game takes the client's fetched rounds";
  LeaderboardOverlay& board = *scene->BoardOverlay();
  fake.screen = &board;
  fake.view.state = BoardState::Ready;
  fake.view.spans[0].top = FakeOnlineBoard::Top(3);
  board.ShowOnline(fake.view, BoardSpan::Day);
  Frame();

  fake.playReplay({});
  EXPECT_EQ(scene->TakeWatchRequest(), std::nullopt) << "nothing fetched, nothing to watch";
  const auto golden = ReadRegularFile(fs::path(OVALITH_GOLDEN_DIR) / "restart.replay");
  ASSERT_TRUE(golden.Ok());
  fake.playReplay(*golden);
  ASSERT_EQ(scene->TakeWatchRequest(), GameScene::Watch::Online);
  EXPECT_EQ(scene->FetchedReplay(), *golden);
  EXPECT_EQ(scene->TakeWatchRequest(), std::nullopt) << "asked once";

  Engine* player = &Engine::Current();
  const int best = Data().TopScore();
  const auto files = Files(engine->app.persistentDataPath);
  {
    std::string error;
    auto screen = OffscreenTarget::Create(screenWidth, screenHeight, OVALITH_TEST_ASSETS_DIR "/Fonts", &error);
    ASSERT_TRUE(screen) << error;
    std::string why;
    auto watch = ReplayWatch::Open(scene->FetchedReplay(), screen->Renderer(), OVALITH_TEST_ASSETS_DIR, false, &why);
    ASSERT_TRUE(watch) << why;
    EXPECT_NE(&Engine::Current(), player) << "on an engine of its own";
    int frames = 0;
    for (; frames < 20000 && !watch->Next().over; ++frames) {
    }
    EXPECT_TRUE(watch->Ended());
    EXPECT_TRUE(watch->Verification().matches) << watch->Verification().reason;
    EXPECT_EQ(DataManager::Instance().CurrentScore(), watch->Verification().claimed.score);
  }
  EXPECT_EQ(&Engine::Current(), player);
  EXPECT_EQ(Data().TopScore(), best);
  EXPECT_EQ(Files(engine->app.persistentDataPath), files) << "nothing of the player's written";
  Frame();
  EXPECT_TRUE(board.IsShowing()) << "the board the player watched from is back";
  EXPECT_EQ(board.ShownTop().size(), 3u);
}

}  // namespace
}  // namespace ovl::test
