// Rounds sent to a running ovalith-server with the real worker: replays played by the game
// (the golden ones, and rounds the headless runner recorded), and the same replays altered the
// ways a cheat or a broken client would alter them.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

#include "replay/Replay.h"
#include "server/tests/ServiceFixture.h"

namespace ovl::server::test {
namespace {

using nlohmann::json;

// ReadFile gives an empty string for a file it can't open, so a wrong name here shows up as a
// refused upload or a Decode exception rather than as a file error.
std::string Golden(const std::string& name) {
  return ReadFile(std::filesystem::path(OVALITH_GOLDEN_REPLAYS) / (name + ".replay"));
}

// Throws when the bytes don't decode, so a damaged golden file stops a test before it alters
// anything. The span only borrows the bytes for the call; the returned replay is a copy the caller
// may change.
replay::Replay Decode(const std::string& bytes) {
  auto decoded =
      replay::DecodeReplay(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  if (!decoded.replay) throw std::runtime_error("not a replay: " + decoded.reason);
  return *decoded.replay;
}

// Altered replays are written out by the replay encoder instead of having bytes patched, so a test
// can change one field and leave the layout to the encoder.
std::string Encode(const replay::Replay& replay) {
  const auto bytes = replay::EncodeReplay(replay);
  return std::string(bytes.begin(), bytes.end());
}

// The Redis and the service are shared by the whole suite, so rounds recorded by one test stay on
// the board for the next ones. Each test signs up new players to keep its own rows apart, and the
// exact ranks in the first test count on it running before the others.
class RoundsTest : public testing::Test {
 protected:
  // The order matters: Redis needs the secrets, and the service needs the port Redis got. Without
  // a verifier nothing is started and the pointers stay null. The limits of 0 must not block
  // anything, since the tests sign up players and send rounds under them.
  static void SetUpTestSuite() {
    if (RealVerifier().empty()) return;
    scratch = new ScratchFolder("rounds");
    secrets = new Secrets(MakeSecrets(scratch->Path() / "secrets"));
    redis = new RedisServer(*secrets, scratch->Path() / "redis");
    service = new ServiceProcess(*secrets, scratch->Path() / "service",
                                 {"--redis", "127.0.0.1:" + std::to_string(redis->Port())}, RealVerifier(),
                                 {"--workers", "2", "--rounds-per-minute", "0", "--writes-per-minute", "0",
                                  "--players-per-hour", "0"});
  }
  // Takes things down in reverse, so the service stops while its Redis is still there and the
  // folder holding their files goes last. Deleting the null pointers of a skipped suite does
  // nothing.
  static void TearDownTestSuite() {
    delete service;
    delete redis;
    delete secrets;
    delete scratch;
  }
  void SetUp() override {
    // The skip returns from SetUp and keeps the test body from running; it must come before the
    // next line, as service is null in such a build.
    if (RealVerifier().empty()) GTEST_SKIP() << "this build has no ovalith-verifier";
    client = service->Client();
  }
  // The result is empty when no answer came at all, so it has to be tested before its status is
  // read through the arrow.
  httplib::Result Submit(const Player& player, const std::string& replay) {
    return client->Post(std::string("/v1/boards/") + TEST_BOARD + "/rounds", Bearer(player), replay,
                        "application/octet-stream");
  }

  static inline ScratchFolder* scratch = nullptr;
  static inline Secrets* secrets = nullptr;
  static inline RedisServer* redis = nullptr;
  static inline ServiceProcess* service = nullptr;
  std::unique_ptr<httplib::Client> client;
};

TEST_F(RoundsTest, AVerifiedRoundIsRankedAndItsReplayKept) {
  const Player ada = SignUp(*client), bob = SignUp(*client);
  client->Put("/v1/players/me", Bearer(ada), R"({"name":"Ada"})", "application/json");
  // The perfect minute scores 41, the cuts-miss-continue round 6 (replay/golden/outcomes.txt).
  const auto first = Submit(ada, Golden("perfect-minute"));
  ASSERT_TRUE(first);
  ASSERT_EQ(first->status, 200) << first->body;
  const json answer = json::parse(first->body);
  EXPECT_EQ(answer.at("score"), 41);
  EXPECT_EQ(answer.at("digest"), "113b9aaf5c5a5790");
  EXPECT_EQ(answer.at("frames"), 3864);
  // This is the player's first round, so it is a new best in each of the three spans at once.
  EXPECT_EQ(answer.at("beaten"), json::array({"day", "week", "all"}));
  EXPECT_EQ(answer.at("spans").at("all").at("rank"), 1);
  EXPECT_EQ(answer.at("spans").at("all").at("best"), 41);

  // Bob's 6 is below Ada's 41, which puts him second.
  const auto second = Submit(bob, Golden("cuts-miss-continue"));
  ASSERT_EQ(second->status, 200) << second->body;
  EXPECT_EQ(json::parse(second->body).at("spans").at("day").at("rank"), 2);

  // A limit of 1 splits the two players over two pages, which forces the service to hand out a
  // cursor for the second.
  const auto top = client->Get(std::string("/v1/boards/") + TEST_BOARD + "?span=day&limit=1");
  ASSERT_EQ(top->status, 200);
  const json page = json::parse(top->body);
  ASSERT_EQ(page.at("rows").size(), 1u);
  EXPECT_EQ(page.at("rows")[0].at("player"), ada.id);
  EXPECT_EQ(page.at("rows")[0].at("name"), "Ada");
  EXPECT_EQ(page.at("rows")[0].at("score"), 41);
  EXPECT_EQ(page.at("rows")[0].at("date").get<std::string>().size(), 20u);  // 2026-12-24T07:05:00Z
  ASSERT_TRUE(page.at("cursor").is_string());
  // The cursor is sent with the same span and limit as the page it came from; the rank of 2 shows
  // that ranks count from the top of the board and not from the start of the page.
  const auto next = client->Get(std::string("/v1/boards/") + TEST_BOARD + "?span=day&limit=1&cursor=" +
                                page.at("cursor").get<std::string>());
  const json rest = json::parse(next->body);
  ASSERT_GE(rest.at("rows").size(), 1u);
  EXPECT_EQ(rest.at("rows")[0].at("rank"), 2);

  // With a radius of 1 the rows start one place above Bob, so Ada is at index 0 and Bob at index
  // 1.
  const auto around = client->Get(std::string("/v1/boards/") + TEST_BOARD + "/around/" + bob.id + "?span=all&radius=1");
  ASSERT_EQ(around->status, 200) << around->body;
  EXPECT_EQ(json::parse(around->body).at("rows")[1].at("player"), bob.id);

  // No Authorization header goes with this request, and the body must equal the uploaded file byte
  // for byte.
  const auto watched = client->Get(std::string("/v1/boards/") + TEST_BOARD + "/players/" + ada.id + "/replay?span=week");
  ASSERT_EQ(watched->status, 200);
  EXPECT_EQ(watched->get_header_value("Content-Type"), "application/octet-stream");
  EXPECT_EQ(watched->body, Golden("perfect-minute")) << "anyone can watch the best round";
}

TEST_F(RoundsTest, SentAgainRecordsNothingAndAnotherPlayersCopyIsRefused) {
  const Player ada = SignUp(*client), eve = SignUp(*client);
  const std::string replay = Golden("uneven-frame-times");
  const auto first = Submit(ada, replay);
  ASSERT_EQ(first->status, 200) << first->body;
  // A client that lost the answer may send the same bytes again: it gets 200 and the first body,
  // with a header marking the repeat. SendRounds in the service fixture relies on this when it
  // retries.
  const auto again = Submit(ada, replay);
  ASSERT_EQ(again->status, 200);
  EXPECT_EQ(again->body, first->body);
  EXPECT_EQ(again->get_header_value("X-Ovalith-Repeat"), "true");
  // The same bytes from another player are a conflict, not a repeat, so a replay stays with the
  // player who sent it first.
  const auto stolen = Submit(eve, replay);
  ASSERT_TRUE(stolen);
  EXPECT_EQ(stolen->status, 409) << stolen->body;
  const auto rows = json::parse(client->Get(std::string("/v1/boards/") + TEST_BOARD + "?limit=100")->body).at("rows");
  for (const auto& row : rows) EXPECT_NE(row.at("player"), eve.id) << "the copy left no row";
}

TEST_F(RoundsTest, RoundsPlayedByTheRunnerAreAccepted) {
  // MakeRounds can also return made-up rounds for the test double; the assertion on real makes
  // sure these were played by the game.
  const RoundSet set = MakeRounds(3, scratch->Path() / "played");
  ASSERT_TRUE(set.real);
  const Player p = SignUp(*client);
  for (const TestRound& round : set.rounds) {
    const auto answer = Submit(p, round.replay);
    ASSERT_EQ(answer->status, 200) << answer->body;
    // One player sends all the rounds, so the score in the answer must be that of the round just
    // sent, even when an earlier one was better.
    EXPECT_EQ(json::parse(answer->body).at("score"), round.score);
    EXPECT_EQ(json::parse(answer->body).at("seed"), round.seed);
  }
}

TEST_F(RoundsTest, AlteredReplaysAreRefusedWithTheirReason) {
  const Player cheat = SignUp(*client);
  const std::string honest = Golden("declined-continue");  // score 3
  // The inputs still play out to 3 while the claim becomes 4, so only re-simulating the round can
  // tell that it is false.
  replay::Replay raised = Decode(honest);
  raised.score += 1;
  replay::Replay otherRules = Decode(honest);
  otherRules.rulesVersion += 1;
  replay::Replay longFrame = Decode(honest);
  longFrame.frameTimes[10] = 5.0f;  // a frame of 5 s: no way of playing makes one
  replay::Replay negative = Decode(honest);
  negative.frameTimes[3] = -0.01f;
  replay::Replay hours = Decode(honest);
  // 7 * 3600 = 25200 added frames of 1 s each make seven hours; at 1/60 s a frame it would take
  // 1512000 of them.
  hours.frameTimes.resize(hours.frameTimes.size() + 7 * 3600, 1.0f);  // seven hours more
  replay::Replay unended = Decode(honest);
  unended.frameTimes.resize(unended.frameTimes.size() / 2);  // cut before the round's end
  // Runs after the resize because it compares with the new length: if 1000 frames became 500,
  // events at frame 500 and later would point past the end and are dropped.
  std::erase_if(unended.events, [&](const replay::ReplayEvent& e) { return e.frame >= unended.frameTimes.size(); });

  struct Case {
    const char* what;
    std::string body;
    const char* reasonHas;
  };
  const std::vector<Case> cases{
      {"a claimed score one higher than played", Encode(raised), "re-simulates to score 3, not the claimed 4"},
      {"another rules version", Encode(otherRules), "rules"},
      {"a frame time out of bounds", Encode(longFrame), "frame"},
      {"a negative frame time", Encode(negative), "frame"},
      {"hours beyond the longest round", Encode(hours), ""},
      {"a truncated replay", honest.substr(0, honest.size() - 5), ""},
      {"bytes that are no replay", std::string(300, '\x7f'), "not a valid replay"},
      {"a round cut before its end", Encode(unended), ""},
  };
  // Each altered replay must be answered with 422 and a one-line JSON error containing the
  // expected words, whatever part of the check turned it down.
  for (const Case& c : cases) {
    const auto refused = Submit(cheat, c.body);
    ASSERT_TRUE(refused) << c.what;
    EXPECT_EQ(refused->status, 422) << c.what << ": " << refused->body;
    // With exceptions off, a body that isn't JSON gives a discarded value, which the next
    // assertion reports together with the case's name.
    const json body = json::parse(refused->body, nullptr, false);
    ASSERT_TRUE(body.is_object()) << c.what;
    EXPECT_NE(body.at("error").get<std::string>().find(c.reasonHas), std::string::npos) << c.what << ": " << refused->body;
    EXPECT_EQ(refused->body.find('\n'), std::string::npos);
  }
  // Refusals are counted by reason: a well-formed round with a false score is a claim_mismatch,
  // bytes that don't hold up as a replay an invalid_replay.
  const std::string metrics = client->Get("/metrics")->body;
  EXPECT_NE(metrics.find("ovalith_refused_rounds_total{reason=\"claim_mismatch\"}"), std::string::npos) << metrics;
  EXPECT_NE(metrics.find("ovalith_refused_rounds_total{reason=\"invalid_replay\"}"), std::string::npos);
  EXPECT_EQ(client->Get("/healthz")->status, 200) << "the service and its workers are still up";
  const auto mine = client->Get(std::string("/v1/boards/") + TEST_BOARD + "/around/" + cheat.id);
  EXPECT_EQ(mine->status, 404) << "nothing of the cheat's reached the board";
}

TEST_F(RoundsTest, APageOfTheTopIsKeptForItsMoment) {
  // A service of its own whose pages are kept for a minute: the page read before a new round is
  // the page served after it; another page (another limit) is read afresh.
  ServiceProcess cached(*secrets, scratch->Path() / "cached", {"--redis", "127.0.0.1:" + std::to_string(redis->Port())},
                        RealVerifier(), {"--workers", "1", "--top-cache-ms", "60000", "--board", "cached_board"});
  // This service shares the suite's Redis but uses another board, so its first page is empty
  // whatever the earlier tests recorded.
  auto c = cached.Client();
  const Player p = SignUp(*c);
  const auto before = c->Get("/v1/boards/cached_board?limit=5");
  ASSERT_EQ(before->status, 200) << before->body;
  EXPECT_TRUE(json::parse(before->body).at("rows").empty());
  ASSERT_EQ(c->Post("/v1/boards/cached_board/rounds", Bearer(p), Golden("restart"), "application/octet-stream")->status, 200);
  // The round is already recorded here, yet the page with limit 5 must come back unchanged. The
  // read with limit 6 then finds the row, which proves that the old page came from the cache and
  // that the limit is part of what a page is kept under.
  EXPECT_EQ(c->Get("/v1/boards/cached_board?limit=5")->body, before->body);
  EXPECT_EQ(json::parse(c->Get("/v1/boards/cached_board?limit=6")->body).at("rows").size(), 1u);
}

}  // namespace
}  // namespace ovl::server::test
