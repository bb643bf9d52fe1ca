// Faults under load: Redis killed with SIGKILL and restarted, a Sentinel failover from a killed
// primary, and one of two service instances killed. Nothing acknowledged may be lost and
// nothing counted twice.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <thread>

#include "server/ScoreStore.h"
#include "server/tests/ServiceFixture.h"

namespace ovl::server::test {
namespace {

using nlohmann::json;

// Signs up one after another and keeps the order, because ExpectAcknowledgedOnBoard later looks up
// the player of round i at index i modulo the count.
std::vector<Player> SignUpMany(httplib::Client& client, int count) {
  std::vector<Player> players;
  for (int i = 0; i < count; ++i) players.push_back(SignUp(client));
  return players;
}

// Counts stored rounds by key. The command comes in as a function so the same count works on a
// lone server, a primary or a promoted replica. A reply without elements counts as 0, so a WaitFor
// on this simply polls again.
long long RoundKeys(const std::function<RedisReply(const std::vector<std::string>&)>& command) {
  const RedisReply keys = command({"KEYS", "ovalith:round:*"});
  return static_cast<long long>(keys.elements.size());
}

// Every acknowledged round is on the board, under its own player, with a best at least its score.
void ExpectAcknowledgedOnBoard(const std::function<RedisReply(const std::vector<std::string>&)>& command,
                               const RoundSet& set, const std::vector<Player>& players, const LoadResult& load) {
  const std::string board = ScoreStore::BoardKey(TEST_BOARD, Span::All, 0);
  int checked = 0;
  for (std::size_t i = 0; i < set.rounds.size(); ++i) {
    // A round without an acknowledgement may or may not have been stored before the connection
    // broke, so nothing is claimed about it.
    if (!load.acknowledged[i]) continue;
    const TestRound& round = set.rounds[i];
    // Must pair rounds with players as the sending side did: with 10 players, round 23 belongs to
    // players[3].
    const Player& player = players[i % players.size()];
    // Board, digest and seed form the key, so the same round sent twice lands on one key and the
    // player field tells who owns it.
    const RedisReply owner =
        command({"HGET", ScoreStore::RoundKey(TEST_BOARD, round.digest, round.seed), "player"});
    // A failed ASSERT leaves this helper only; the calling test goes on with its next line.
    ASSERT_EQ(owner.type, RedisReply::Type::String) << "acknowledged round " << i << " is lost";
    EXPECT_EQ(owner.text, player.id);
    const RedisReply best = command({"ZSCORE", board, player.id});
    ASSERT_EQ(best.type, RedisReply::Type::String) << "player of round " << i << " is not on the board";
    // At least, not equal: with 300 rounds over 10 players each one sends 30, and the board holds
    // a single entry per player.
    EXPECT_GE(ScoreOf(static_cast<std::uint64_t>(std::stod(best.text))), round.score);
    ++checked;
  }
  // Keeps the check from passing on an empty run, where the loop would have skipped every round.
  EXPECT_GT(checked, 0);
}

TEST(Faults, RedisKilledMidLoadLosesNoAcknowledgedRound) {
  ScratchFolder scratch("kill");
  const Secrets secrets = MakeSecrets(scratch.Path() / "secrets");
  // Declared before the service and after the scratch folder, so at the end the service stops
  // first, then Redis, and the folder goes last.
  RedisServer redis(secrets, scratch.Path() / "redis");
  const RoundSet set = MakeRounds(300, scratch.Path() / "rounds");
  ServiceProcess service(secrets, scratch.Path() / "service", {"--redis", "127.0.0.1:" + std::to_string(redis.Port())},
                         set.verifier, {"--workers", "2", "--rounds-per-minute", "0", "--writes-per-minute", "0",
                                        "--players-per-hour", "0", "--retry-after", "1"});
  auto client = service.Client();
  const auto players = SignUpMany(*client, 10);

  // The load runs on its own thread; this one kills and restarts Redis, because a child dies
  // with the thread that started it (PR_SET_PDEATHSIG).
  LoadResult load;
  // The sender writes load by reference, so nothing may read it before the join.
  std::thread sender([&] {
    load = SendRounds(set.rounds, players, [&](int) { return service.Client(); }, 4, std::chrono::seconds(60));
  });
  // Forty stored rounds out of 300 put the kill in the middle of the load. The result is only kept
  // here: an ASSERT that returned now would destroy a thread that is still joinable, which ends
  // the whole process.
  const bool killed =
      WaitFor([&] { return RoundKeys([&](const auto& c) { return redis.Command(c); }) >= 40; }, std::chrono::seconds(30));
  redis.Kill();
  // Leaves Redis down long enough for requests to fail, so that the clients have to retry.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  redis.Start();  // the same folder: it reads its append-only file back
  sender.join();
  ASSERT_TRUE(killed);
  EXPECT_EQ(load.refused, 0) << (load.refusals.empty() ? "" : load.refusals[0]);
  // Without a single retry the outage touched no request and the checks below would prove little.
  EXPECT_GT(load.retries, 0) << "the kill happened during the run";
  EXPECT_EQ(std::count(load.acknowledged.begin(), load.acknowledged.end(), true), 300) << "all answered in the end";
  ExpectAcknowledgedOnBoard([&](const auto& c) { return redis.Command(c); }, set, players, load);
  // The exact total works both ways: fewer keys mean a lost round, more mean a resent one was
  // stored under a second key.
  EXPECT_EQ(RoundKeys([&](const auto& c) { return redis.Command(c); }), 300) << "each round once";
  // The logs lie in the scratch folder, which is removed when the test returns, so they are
  // printed here.
  if (HasFailure()) std::printf("redis log:\n%s\nservice log:\n%s\n", redis.Log().c_str(), service.Log().c_str());
}

TEST(Faults, SentinelFailoverKeepsEveryAcknowledgedRound) {
  ScratchFolder scratch("failover");
  const Secrets secrets = MakeSecrets(scratch.Path() / "secrets");
  auto primary = std::make_unique<RedisServer>(secrets, scratch.Path() / "primary");
  RedisServer replicaA(secrets, scratch.Path() / "replica-a", primary->Port());
  RedisServer replicaB(secrets, scratch.Path() / "replica-b", primary->Port());
  // Both replicas must be attached before the Sentinels start looking, since Sentinels learn of
  // replicas from the primary's INFO.
  ASSERT_TRUE(WaitFor(
      [&] {
        const RedisReply info = primary->Command({"INFO", "replication"});
        return info.text.find("connected_slaves:2") != std::string::npos;
      },
      std::chrono::seconds(15)));
  Sentinel s1(secrets, scratch.Path() / "s1", primary->Port());
  Sentinel s2(secrets, scratch.Path() / "s2", primary->Port());
  Sentinel s3(secrets, scratch.Path() / "s3", primary->Port());
  ASSERT_TRUE(WaitFor(
      [&] {
        // A Sentinel lists the others but not itself, so three of them give 2 here.
        return s1.Command({"SENTINEL", "sentinels", "ovalith"}).elements.size() == 2 &&
               s1.Command({"SENTINEL", "replicas", "ovalith"}).elements.size() == 2;
      },
      std::chrono::seconds(20)))
      << "the Sentinels found each other and the replicas";

  // Nobody without the password reads or writes a replica or asks a Sentinel.
  EXPECT_EQ(replicaA.Anonymous({"ZRANGE", "ovalith:board:{x}:all", "0", "-1"}).text.rfind("NOAUTH", 0), 0u);
  // A search from position 0 can match only at the start, so the result 0 means the error text
  // begins with NOAUTH.
  EXPECT_EQ(s1.Anonymous({"SENTINEL", "get-master-addr-by-name", "ovalith"}).text.rfind("NOAUTH", 0), 0u);

  const RoundSet set = MakeRounds(300, scratch.Path() / "rounds");
  // The service gets Sentinel addresses and a master name, no Redis address, so it has to find the
  // new primary itself. Replication is asynchronous, and a write held only by the killed primary
  // would be gone; hence the options to wait for one replica, up to 1000 ms.
  ServiceProcess service(secrets, scratch.Path() / "service",
                         {"--sentinel", "127.0.0.1:" + std::to_string(s1.Port()), "--sentinel",
                          "127.0.0.1:" + std::to_string(s2.Port()), "--sentinel", "127.0.0.1:" + std::to_string(s3.Port()),
                          "--sentinel-master", "ovalith", "--wait-replicas", "1", "--wait-timeout-ms", "1000"},
                         set.verifier,
                         {"--workers", "2", "--rounds-per-minute", "0", "--writes-per-minute", "0", "--players-per-hour",
                          "0", "--retry-after", "1"});
  auto client = service.Client();
  const auto players = SignUpMany(*client, 10);

  // Stays at -1 unless the health probe succeeds after the kill, which the assertion after the
  // join turns into a failure.
  std::atomic<double> downFor{-1};
  // Here the kill may run on the second thread, because it starts no child; the tie to the
  // starting thread matters only for a restart.
  std::thread killer([&] {
    WaitFor([&] { return RoundKeys([&](const auto& c) { return primary->Command(c); }) >= 40; },
            std::chrono::seconds(30));
    primary->Kill();
    const auto killedAt = std::chrono::steady_clock::now();
    auto probe = service.Client();
    if (WaitFor([&] { const auto h = probe->Get("/healthz"); return h && h->status == 200; }, std::chrono::seconds(60)))
      downFor = std::chrono::duration<double>(std::chrono::steady_clock::now() - killedAt).count();
  });
  const LoadResult load = SendRounds(set.rounds, players, [&](int) { return service.Client(); }, 4,
                                     std::chrono::seconds(100));
  killer.join();
  ASSERT_GE(downFor.load(), 0.0) << "the service never answered again";
  // Sentinels decide after 1 s down and elect in a few more; well within the failover timeout.
  EXPECT_LT(downFor.load(), 30.0);
  std::printf("failover: the service answered again %.2f s after the primary was killed\n", downFor.load());
  EXPECT_EQ(load.refused, 0) << (load.refusals.empty() ? "" : load.refusals[0]);
  EXPECT_EQ(std::count(load.acknowledged.begin(), load.acknowledged.end(), true), 300);

  // The reply is a pair, host then port, both as text.
  const RedisReply address = s1.Command({"SENTINEL", "get-master-addr-by-name", "ovalith"});
  ASSERT_EQ(address.elements.size(), 2u);
  const int newPrimary = std::stoi(address.elements[1].text);
  // The old primary's port here would mean that no failover took place.
  ASSERT_TRUE(newPrimary == replicaA.Port() || newPrimary == replicaB.Port());
  const auto onNew = [&](const std::vector<std::string>& c) {
    return DirectCommand(newPrimary, c, "ovalith", secrets.password);
  };
  ExpectAcknowledgedOnBoard(onNew, set, players, load);
  EXPECT_EQ(RoundKeys(onNew), 300);
}

TEST(Faults, TwoInstancesServeOneBoardAndARetryOnTheOtherCountsOnce) {
  ScratchFolder scratch("two");
  const Secrets secrets = MakeSecrets(scratch.Path() / "secrets");
  RedisServer redis(secrets, scratch.Path() / "redis");
  const RoundSet set = MakeRounds(300, scratch.Path() / "rounds");
  const std::vector<std::string> redisArgs{"--redis", "127.0.0.1:" + std::to_string(redis.Port())};
  const std::vector<std::string> options{"--workers", "2", "--rounds-per-minute", "0", "--writes-per-minute", "0",
                                         "--players-per-hour", "0"};
  // Both instances get the same Redis but separate folders, so what one knows of the other's
  // players and rounds comes through Redis.
  ServiceProcess a(secrets, scratch.Path() / "a", redisArgs, set.verifier, options);
  ServiceProcess b(secrets, scratch.Path() / "b", redisArgs, set.verifier, options);
  auto clientA = a.Client();
  auto clientB = b.Client();
  const auto players = SignUpMany(*clientA, 10);

  // A player made on one is known to the other, and a round answered by A is the same round on B.
  const std::string rounds = std::string("/v1/boards/") + TEST_BOARD + "/rounds";
  const auto first = clientA->Post(rounds, Bearer(players[0]), set.rounds[0].replay, "application/octet-stream");
  ASSERT_TRUE(first);
  ASSERT_EQ(first->status, 200) << first->body;
  const auto again = clientB->Post(rounds, Bearer(players[0]), set.rounds[0].replay, "application/octet-stream");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 200);
  // Equal body and repeat header together show that B recognised the round instead of recording a
  // new one.
  EXPECT_EQ(again->body, first->body) << "the same answer from the other instance";
  EXPECT_EQ(again->get_header_value("X-Ovalith-Repeat"), "true");
  const auto fromB = clientB->Get(std::string("/v1/boards/") + TEST_BOARD);
  ASSERT_TRUE(fromB);
  // Ten players exist but one has a round, so a sign-up alone makes no row.
  EXPECT_EQ(json::parse(fromB->body).at("rows").size(), 1u);

  // Load on A; A is killed; every client goes on with B, resending what got no answer.
  std::thread killer([&] {
    // Round 0 is already stored and counts here, so the kill comes once 39 of the remaining 299
    // are in.
    WaitFor([&] { return RoundKeys([&](const auto& c) { return redis.Command(c); }) >= 40; }, std::chrono::seconds(30));
    a.Kill();
  });
  // Dropping round 0 shifts the pairing: rounds[1] becomes rest[0] and goes to players[0]. The
  // board check therefore needs restSet, as the full set would look for the wrong owners.
  const std::vector<TestRound> rest(set.rounds.begin() + 1, set.rounds.end());
  // Attempt 0 goes to A and later attempts to B, so a round A stored without getting its answer
  // out is sent again to B.
  const LoadResult load = SendRounds(rest, players,
                                     [&](int attempt) { return attempt == 0 ? a.Client() : b.Client(); }, 4,
                                     std::chrono::seconds(60));
  killer.join();
  EXPECT_EQ(load.refused, 0) << (load.refusals.empty() ? "" : load.refusals[0]);
  EXPECT_EQ(std::count(load.acknowledged.begin(), load.acknowledged.end(), true), 299);
  RoundSet restSet{rest, set.verifier, set.real};
  ExpectAcknowledgedOnBoard([&](const auto& c) { return redis.Command(c); }, restSet, players, load);
  // 299 from the load plus the one sent by hand.
  EXPECT_EQ(RoundKeys([&](const auto& c) { return redis.Command(c); }), 300) << "nothing recorded twice";
}

}  // namespace
}  // namespace ovl::server::test
