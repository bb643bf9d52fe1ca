// The game on the online board, against the real score service: Redis and ovalith-server on
// free loopback ports (the service's own test fixtures), rounds played by the headless runner,
// and what the service then says through its API.

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/Files.h"
#include "replay/Replay.h"
#include "server/tests/RedisFixture.h"
#include "server/tests/ServiceFixture.h"
#include "tests/support/OnlineHarness.h"
#include "tests/support/SilentListener.h"
#include "tests/support/TestSupport.h"

namespace ovl::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using server::test::Player;
using server::test::TEST_BOARD;

class OnlineService : public ::testing::Test {
 protected:
  void SetUp() override {
    if (server::test::RealVerifier().empty()) GTEST_SKIP() << "this build has no ovalith-verifier";
    redis = std::make_unique<server::test::RedisServer>(secrets, scratch.Path() / "redis");
    StartService();
  }
  void StartService() {
    service = std::make_unique<server::test::ServiceProcess>(
        secrets, scratch.Path() / "service", std::vector<std::string>{"--redis", "127.0.0.1:" + std::to_string(redis->Port())},
        server::test::RealVerifier(),
        std::vector<std::string>{"--workers", "2", "--rounds-per-minute", "0", "--writes-per-minute", "0",
                                 "--players-per-hour", "0", "--reads-per-minute", "0", "--top-cache-ms", "0"});
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(service->Port()); }

  // A data folder with the player's account and the tutorial seen; signed in before, so the
  // game signs in by itself at launch.
  fs::path DataFor(const Player& player, const std::string& name) {
    const fs::path data = scratch.Path() / name;
    fs::create_directories(data);
    fs::permissions(data, fs::perms::owner_all, fs::perm_options::replace);
    WriteAccount(data, player.id, player.token);
    WriteText(data / "settings.json", "{\"first_play\": 1, \"wants_leaderboards\": 1}\n");
    return data;
  }

  // A round played by taps: Play, then taps at times from the seed (a miss ends the round;
  // later taps may start more rounds).
  static fs::path Script(const fs::path& data, std::uint64_t seed) {
    std::ofstream script(data / "input.txt");
    script << "30 press playButton\n";
    std::uint64_t frame = 100;
    std::uint64_t state = seed * 2654435761u + 1;
    for (int i = 0; i < 30; ++i) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      frame += 20 + (state >> 33) % 50;
      script << frame << " tap\n";
    }
    return data / "input.txt";
  }

  CommandRun Play(const fs::path& data, const std::string& url, std::uint64_t seed, int frames = 3000) {
    const fs::path script = Script(data, seed);
    return RunCommand(std::string(OVALITH_BINARY) + " --headless --seed " + std::to_string(seed) + " --frames " +
                      std::to_string(frames) + " --input " + script.string() + " --data-dir " + data.string() +
                      " --cache-dir " + (data / "cache").string() + " --scores-url " + url + " --dump-state " +
                      (data / "dump.json").string() + " 2>&1");
  }

  json Get(const std::string& target) {
    auto client = service->Client();
    const auto result = client->Get(target);
    if (!result || result->status != 200) return json();
    return json::parse(result->body, nullptr, false);
  }

  // The player's row in a span's top, or null.
  json RowOf(const std::string& span, const std::string& player) {
    const json top = Get("/v1/boards/" + std::string(TEST_BOARD) + "?span=" + span + "&limit=100");
    if (!top.is_object()) return json();
    for (const json& row : top["rows"])
      if (row["player"] == player) return row;
    return json();
  }

  std::size_t RoundKeys() {
    const auto reply = redis->Command({"KEYS", "ovalith:round:*"});
    return reply.elements.size();
  }

  server::test::ScratchFolder scratch{"online-game"};
  server::test::Secrets secrets = server::test::MakeSecrets(scratch.Path() / "secrets");
  std::unique_ptr<server::test::RedisServer> redis;
  std::unique_ptr<server::test::ServiceProcess> service;
};

std::int64_t ClaimOfFile(const fs::path& file) {
  const auto bytes = ReadFileBytes(file);
  return bytes ? ClaimedScore(*bytes) : -1;
}

std::size_t FilesIn(const fs::path& folder) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return 0;
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST_F(OnlineService, TheBoardsButtonSignsInAsANewPlayerKeptPrivately) {
  const fs::path data = scratch.Path() / "fresh";
  fs::create_directories(data);
  WriteText(data / "settings.json", "{\"first_play\": 1}\n");
  // The script comes through a pipe, one frame at a time, so the answer has time to arrive
  // between two frames; each frame's dump says whether it has.
  const fs::path fifo = data / "script";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  server::test::ChildProcess game({OVALITH_BINARY, "--headless", "--seed", "5", "--frames", "100000", "--input",
                                   fifo.string(), "--data-dir", data.string(), "--cache-dir", (data / "cache").string(),
                                   "--scores-url", Url()},
                                  data / "log");
  std::ofstream script(fifo);
  // A frame runs once the script has gone past it: the line of the next frame is always sent first.
  const auto dumpOf = [&](int frame) { return data / ("dump-" + std::to_string(frame) + ".json"); };
  script << "10 press leaderboardButton\n20 dump " << dumpOf(20).string() << "\n" << std::flush;
  json dump;
  bool signedIn = false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (int frame = 20; !signedIn && std::chrono::steady_clock::now() < until; ++frame) {
    script << frame + 1 << " dump " << dumpOf(frame + 1).string() << "\n" << std::flush;
    server::test::WaitFor([&] { return fs::exists(dumpOf(frame)); }, std::chrono::seconds(10));
    dump = json::parse(ReadText(dumpOf(frame)), nullptr, false);
    signedIn = dump.is_object() && dump["online"]["signedIn"] == true && dump["prefs"]["wants_leaderboards"] == 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  script << "100000 quit\n";
  script.close();
  ASSERT_EQ(game.Wait(), 0) << ReadText(data / "log");
  ASSERT_TRUE(signedIn) << dump.dump();
  EXPECT_EQ(dump["online"]["lastAnswer"]["request"], "POST /v1/players");
  EXPECT_EQ(dump["online"]["lastAnswer"]["status"], 201);

  // The account: this user's alone, and a player the service knows by its token.
  struct stat info {};
  ASSERT_EQ(::stat((data / "account.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const json account = json::parse(ReadText(data / "account.json"));
  const std::string token = account["token"];
  auto client = service->Client();
  const auto named = client->Put("/v1/players/me", {{"Authorization", "Bearer " + token}}, R"({"name":"Probe"})",
                                 "application/json");
  ASSERT_TRUE(named);
  EXPECT_EQ(named->status, 200) << named->body;
  EXPECT_EQ(json::parse(named->body)["player"], account["player"]);
  // Never in a log line, the analytics log or a dump.
  EXPECT_EQ(ReadText(data / "log").find(token), std::string::npos);
  EXPECT_EQ(ReadText(data / "analytics.jsonl").find(token), std::string::npos);
  for (const auto& e : fs::directory_iterator(data)) {
    if (e.path().filename().string().starts_with("dump-")) {
      EXPECT_EQ(ReadText(e.path()).find(token), std::string::npos);
    }
  }
}

TEST_F(OnlineService, EveryRoundPlayedIsOnTheBoardOfEverySpanWithItsVerifiedScore) {
  auto client = service->Client();
  const Player me = server::test::SignUp(*client);
  const fs::path data = DataFor(me, "played");
  const CommandRun run = Play(data, Url(), 21);
  ASSERT_EQ(run.status, 0) << run.output;

  const json dump = json::parse(ReadText(data / "dump.json"));
  const json submitted = dump["leaderboard"]["submitted"];
  ASSERT_FALSE(submitted.empty());
  const std::int64_t best = ClaimOfFile(data / "best.replay");
  EXPECT_EQ(best, *std::max_element(submitted.begin(), submitted.end()));
  EXPECT_EQ(dump["online"]["queued"], 0);
  EXPECT_EQ(dump["online"]["signedIn"], true);
  // Alone on today's board: the last round placed the player first.
  EXPECT_EQ(dump["online"]["place"], 1);
  for (const char* span : {"day", "week", "all"}) {
    const json row = RowOf(span, me.id);
    ASSERT_TRUE(row.is_object()) << span;
    EXPECT_EQ(row["score"], best) << span;
    EXPECT_EQ(row["rank"], 1) << span;
  }
  // What the service keeps as the player's best round is the game's best.replay, byte for byte.
  const auto replay = client->Get("/v1/boards/" + std::string(TEST_BOARD) + "/players/" + me.id + "/replay?span=all");
  ASSERT_TRUE(replay);
  ASSERT_EQ(replay->status, 200);
  const auto kept = ReadFileBytes(data / "best.replay");
  ASSERT_TRUE(kept);
  EXPECT_EQ(std::vector<std::uint8_t>(replay->body.begin(), replay->body.end()), *kept);
  EXPECT_EQ(run.output.find(me.token), std::string::npos);
}

TEST_F(OnlineService, RoundsPlayedOfflineWaitAndArriveOnceEachWhenTheServiceIsBack) {
  auto client = service->Client();
  const Player me = server::test::SignUp(*client);
  const fs::path data = DataFor(me, "offline");
  const std::string dead = "http://127.0.0.1:" + std::to_string(DeadPort());
  ASSERT_EQ(Play(data, dead, 31).status, 0);
  const std::int64_t firstBest = ClaimOfFile(data / "best.replay");
  ASSERT_EQ(Play(data, dead, 32).status, 0);
  const std::size_t queued = FilesIn(data / "online-queue");
  const json offline = json::parse(ReadText(data / "dump.json"));
  ASSERT_GE(queued, 2u);
  EXPECT_EQ(offline["online"]["queued"], queued);
  EXPECT_EQ(offline["online"]["lastAnswer"]["status"], 0);
  const std::int64_t best = ClaimOfFile(data / "best.replay");
  EXPECT_GE(best, firstBest);
  // Kept for a second delivery below.
  const fs::path copy = scratch.Path() / "queue-copy";
  fs::copy(data / "online-queue", copy);
  EXPECT_EQ(RoundKeys(), 0u);

  // Back online: a launch that plays nothing sends what waited, in order, before it quits.
  const CommandRun back = RunCommand(std::string(OVALITH_BINARY) + " --headless --frames 60 --data-dir " + data.string() +
                                     " --cache-dir " + (data / "cache").string() + " --scores-url " + Url() +
                                     " --dump-state " + (data / "dump.json").string() + " 2>&1");
  ASSERT_EQ(back.status, 0) << back.output;
  EXPECT_EQ(FilesIn(data / "online-queue"), 0u);
  EXPECT_EQ(RoundKeys(), queued);
  const json row = RowOf("all", me.id);
  ASSERT_TRUE(row.is_object());
  EXPECT_EQ(row["score"], best);

  // The same rounds sent again count nothing twice.
  fs::remove_all(data / "online-queue");
  fs::copy(copy, data / "online-queue");
  const CommandRun again = RunCommand(std::string(OVALITH_BINARY) + " --headless --frames 60 --data-dir " + data.string() +
                                      " --cache-dir " + (data / "cache").string() + " --scores-url " + Url() + " 2>&1");
  ASSERT_EQ(again.status, 0) << again.output;
  EXPECT_EQ(FilesIn(data / "online-queue"), 0u);
  EXPECT_EQ(RoundKeys(), queued);
  EXPECT_EQ(RowOf("all", me.id)["score"], best);
  EXPECT_EQ(again.output, "");
}

TEST_F(OnlineService, ADoctoredRoundInTheQueueIsRefusedInOneLineAndLeavesIt) {
  auto client = service->Client();
  const Player me = server::test::SignUp(*client);
  const fs::path data = DataFor(me, "doctored");
  const std::string dead = "http://127.0.0.1:" + std::to_string(DeadPort());
  // One round only: Play and a few taps, then the countdown runs out.
  {
    std::ofstream script(data / "one.txt");
    script << "30 press playButton\n200 tap\n";
  }
  ASSERT_EQ(RunCommand(std::string(OVALITH_BINARY) + " --headless --seed 41 --frames 1200 --input " +
                       (data / "one.txt").string() + " --data-dir " + data.string() + " --cache-dir " +
                       (data / "cache").string() + " --scores-url " + dead + " 2>&1")
                .status,
            0);
  ASSERT_EQ(FilesIn(data / "online-queue"), 1u);
  const fs::path queued = fs::directory_iterator(data / "online-queue")->path();
  // The claim raised by one, as a cheat would.
  auto decoded = replay::DecodeReplay(*ReadFileBytes(queued));
  ASSERT_TRUE(decoded.replay);
  decoded.replay->score += 1;
  ASSERT_TRUE(WriteFileAtomic(queued, replay::EncodeReplay(*decoded.replay)));

  const CommandRun sent = RunCommand(std::string(OVALITH_BINARY) + " --headless --frames 60 --data-dir " + data.string() +
                                     " --cache-dir " + (data / "cache").string() + " --scores-url " + Url() + " 2>&1");
  ASSERT_EQ(sent.status, 0);
  EXPECT_EQ(std::count(sent.output.begin(), sent.output.end(), '\n'), 1) << sent.output;
  EXPECT_NE(sent.output.find("was refused (422: "), std::string::npos) << sent.output;
  EXPECT_NE(sent.output.find("it leaves the queue"), std::string::npos) << sent.output;
  EXPECT_EQ(FilesIn(data / "online-queue"), 0u);
  EXPECT_TRUE(RowOf("all", me.id).is_null());
}

TEST_F(OnlineService, AServiceThatNeverAnswersKeepsFramesGoingAndTheQuitWithinTheReadTimeout) {
  auto client = service->Client();
  const Player me = server::test::SignUp(*client);
  const fs::path data = DataFor(me, "hanging");
  // Takes connections into its backlog and never says a word.
  const SilentListener listener;
  ASSERT_TRUE(listener.Listening());
  const std::string silent = listener.Url();

  const auto start = std::chrono::steady_clock::now();
  const CommandRun run = Play(data, silent, 51, 2400);
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(run.status, 0) << run.output;
  const json dump = json::parse(ReadText(data / "dump.json"));
  EXPECT_EQ(dump["frame"], 2399);
  EXPECT_FALSE(dump["leaderboard"]["submitted"].empty());
  // Nothing arrived; every round waits for the next launch.
  EXPECT_EQ(FilesIn(data / "online-queue"), dump["leaderboard"]["submitted"].size());
  // Not a speed figure: the run is not held up by the silent service for more than the read
  // timeout it gives a request in flight when it quits (5 s), with room for a loaded machine.
  EXPECT_LT(std::chrono::duration_cast<std::chrono::seconds>(took).count(), 25);
}

// The board as the online client fills it: the top ten of each span, the player's own rank
// and the rows around it when it is not among them, a name change, and a row's round watched.
TEST_F(OnlineService, TheBoardShowsTheTopTenAndTheRowsAroundAPlayerBelowThem) {
  const server::test::RoundSet set = server::test::MakeRounds(16, scratch.Path() / "rounds");
  ASSERT_EQ(set.rounds.size(), 16u);
  // The player's round is the lowest, and ten others score more: it is 11th in every span.
  std::vector<server::test::TestRound> rounds = set.rounds;
  std::sort(rounds.begin(), rounds.end(), [](const auto& a, const auto& b) { return a.score > b.score; });
  const server::test::TestRound mine = rounds.back();
  rounds.erase(std::remove_if(rounds.begin(), rounds.end(), [&](const auto& r) { return r.score == mine.score; }),
               rounds.end());
  ASSERT_GE(rounds.size(), 10u);
  rounds.resize(10);
  rounds.push_back(mine);
  auto client = service->Client();
  std::vector<Player> players;
  for (const auto& round : rounds) {
    players.push_back(server::test::SignUp(*client));
    const auto sent = client->Post("/v1/boards/" + std::string(TEST_BOARD) + "/rounds", server::test::Bearer(players.back()),
                                   round.replay, "application/octet-stream");
    ASSERT_TRUE(sent);
    ASSERT_EQ(sent->status, 200) << sent->body;
  }
  const Player& me = players.back();

  OnlineHarness h(Url());
  WriteAccount(h.Data(), me.id, me.token);
  h.Start();
  ASSERT_TRUE(h.SignIn());
  h.Client().ShowLeaderboardUI(TEST_BOARD);
  const auto& view = h.Client().View();
  ASSERT_TRUE(h.PumpUntil([&] {
    return view.state == BoardState::Ready &&
           std::all_of(view.spans.begin(), view.spans.end(), [](const OnlineSpanView& s) { return s.ownRank.has_value(); });
  })) << (h.lines.empty() ? "" : h.lines.front());
  for (std::size_t s = 0; s < BOARD_SPANS; ++s) {
    const OnlineSpanView& span = view.spans[s];
    ASSERT_EQ(span.top.size(), 10u) << s;
    // Best first; equal scores in the order the service ranks them.
    for (std::size_t i = 0; i < 10; ++i) {
      EXPECT_EQ(span.top[i].rank, static_cast<std::int64_t>(i + 1));
      EXPECT_EQ(span.top[i].score, rounds[i].score);
      EXPECT_NE(span.top[i].player, me.id);
    }
    EXPECT_EQ(span.ownRank, 11);
    EXPECT_EQ(span.ownBest, rounds.back().score);
    // Radius 2 around the last row: the two above it and itself.
    ASSERT_EQ(span.around.size(), 3u) << s;
    EXPECT_EQ(span.around[0].rank, 9);
    EXPECT_EQ(span.around[2].player, me.id);
  }
  EXPECT_EQ(view.spans[2].period, "all");
  EXPECT_FALSE(view.cached);

  // The view is kept for a launch that cannot reach the service.
  const json kept = json::parse(ReadText(h.Data() / "online-board.json"));
  EXPECT_EQ(kept["player"], me.id);
  EXPECT_EQ(kept["spans"]["week"]["ownRank"], 11);

  // A name: accepted by the service and kept; one our rule refuses never leaves.
  h.Client().SetName("Ada Lovelace");
  ASSERT_TRUE(h.PumpUntil([&] { return !view.namePending; }));
  EXPECT_EQ(view.nameRefusal, "");
  EXPECT_EQ(view.name, "Ada Lovelace");
  EXPECT_EQ(json::parse(ReadText(h.Data() / "account.json"))["name"], "Ada Lovelace");
  const json around = Get("/v1/boards/" + std::string(TEST_BOARD) + "/around/" + me.id + "?span=all&radius=0");
  ASSERT_TRUE(around.is_object());
  EXPECT_EQ(around["rows"][0]["name"], "Ada Lovelace");
  h.Client().SetName("Ada Lovelace, Countess");
  EXPECT_EQ(view.nameRefusal, "a name has only letters, digits, spaces and - _ .");
  EXPECT_EQ(view.name, "Ada Lovelace");

  // The best row's round, fetched and handed to the game to play.
  std::vector<std::uint8_t> played;
  h.Client().playReplay = [&](std::vector<std::uint8_t> bytes) { played = std::move(bytes); };
  h.Client().WatchRow(view.spans[0].top[0], BoardSpan::Day);
  ASSERT_TRUE(h.PumpUntil([&] { return !played.empty(); }));
  const auto owner = std::find_if(players.begin(), players.end(), [&](const Player& p) { return p.id == view.spans[0].top[0].player; });
  ASSERT_NE(owner, players.end());
  EXPECT_EQ(std::string(played.begin(), played.end()), rounds[static_cast<std::size_t>(owner - players.begin())].replay);
  EXPECT_TRUE(h.lines.empty()) << h.lines.front();
}

TEST_F(OnlineService, ATokenTheServiceNoLongerKnowsSignsThePlayerOutAndIsKeptAside) {
  const Player stranger{"0123456789abcdef0123456789abcdef", "0123456789abcdef0123456789abcdef." + std::string(64, 'c')};
  OnlineHarness h(Url());
  WriteAccount(h.Data(), stranger.id, stranger.token);
  h.Start();
  ASSERT_TRUE(h.SignIn());
  h.rounds.last = GoldenReplay("restart.replay");
  h.Client().SubmitScore(TEST_BOARD, ClaimedScore(h.rounds.last), nullptr);
  ASSERT_TRUE(h.PumpUntil([&] { return !h.Client().IsSignedIn(); }));
  EXPECT_FALSE(fs::exists(h.Data() / "account.json"));
  EXPECT_TRUE(fs::exists(h.Data() / "account.json.bad"));
  // The round is the player's still: it waits for the next sign-in, which makes a new player.
  EXPECT_EQ(h.Client().Queued(), 1u);
  ASSERT_TRUE(h.SignIn());
  const json account = json::parse(ReadText(h.Data() / "account.json"));
  EXPECT_NE(account["player"], stranger.id);
  ASSERT_TRUE(h.PumpUntil([&] { return h.Client().Queued() == 0; }));
  EXPECT_EQ(RowOf("all", account["player"])["score"], ClaimedScore(h.rounds.last));
}

}  // namespace
}  // namespace ovl::test
