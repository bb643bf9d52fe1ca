// The queue and the worker processes, driven by the test double ovalith_fake_verifier (which
// speaks the worker's protocol with text "replays"): a full queue, a worker that dies or
// hangs and is started again, and reads that never wait behind verifications.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <thread>

#include "server/VerifierPool.h"
#include "server/tests/ServiceFixture.h"

namespace ovl::server::test {
namespace {

// The default timeout is far above the 800 ms that the longest replay sent with it sleeps, so only
// the test that passes 300 can run into it.
VerifierSettings Fake(int workers, int queue, int timeoutMs = 5000) {
  VerifierSettings settings;
  settings.program = OVALITH_FAKE_VERIFIER;
  settings.workers = workers;
  settings.queueCapacity = queue;
  settings.timeout = std::chrono::milliseconds(timeoutMs);
  return settings;
}

TEST(VerifierPool, AnswersEachReplayInItsOwnLine) {
  VerifierPool pool(Fake(2, 8));
  // After FAKE come the simulated score, the claimed score, the seed and the digest. 5 5 77
  // matches; 5 6 78 claims one point more than was simulated.
  auto matching = pool.Submit("FAKE 5 5 77 00112233aabbccdd");
  auto raised = pool.Submit("FAKE 5 6 78 00112233aabbccdd");
  // The length is given because a string made from the literal alone would end at its first byte,
  // which is zero.
  auto garbage = pool.Submit(std::string("\x00\xff", 2));
  ASSERT_TRUE(matching && raised && garbage);
  const VerifyResult a = matching->get(), b = raised->get(), c = garbage->get();
  ASSERT_EQ(a.kind, VerifyResult::Kind::Done);
  EXPECT_TRUE(a.verification.matches);
  EXPECT_EQ(a.verification.seed, 77u);
  ASSERT_EQ(b.kind, VerifyResult::Kind::Done);
  EXPECT_FALSE(b.verification.matches);
  EXPECT_EQ(b.verification.claimed.score, 6);
  // An unreadable replay is still Done: the worker answered, and its answer is "not valid". Failed
  // stands for a worker that gave no answer.
  ASSERT_EQ(c.kind, VerifyResult::Kind::Done);
  EXPECT_FALSE(c.verification.valid);
}

TEST(VerifierPool, FullQueueRefusesAtOnce) {
  VerifierPool pool(Fake(1, 2));
  auto busy = pool.Submit("SLEEP 800 FAKE 1 1 1 0000000000000001");
  ASSERT_TRUE(busy);
  // Without this wait the slow replay could still hold one of the two places, and the third replay
  // would be refused.
  ASSERT_TRUE(WaitFor([&] { return pool.QueueDepth() == 0; }, std::chrono::seconds(5))) << "the worker took it";
  auto second = pool.Submit("FAKE 2 2 2 0000000000000002");
  auto third = pool.Submit("FAKE 3 3 3 0000000000000003");
  ASSERT_TRUE(second && third);
  EXPECT_EQ(pool.QueueDepth(), 2);
  EXPECT_FALSE(pool.Submit("FAKE 4 4 4 0000000000000004").has_value());
  // A refusal costs the accepted replays nothing: the running one and both waiting ones keep their
  // places.
  EXPECT_EQ(busy->get().kind, VerifyResult::Kind::Done);
  EXPECT_EQ(third->get().verification.simulated.score, 3);
}

TEST(VerifierPool, AWorkerThatDiesOrHangsIsReplaced) {
  // With a single worker, a replay sent after a failure can be answered only by the replacement.
  VerifierPool pool(Fake(1, 4, 300));
  const VerifyResult crashed = pool.Submit("CRASH")->get();
  EXPECT_EQ(crashed.kind, VerifyResult::Kind::Failed);
  const VerifyResult hung = pool.Submit("SLEEP 3000 FAKE 1 1 1 0000000000000001")->get();
  EXPECT_EQ(hung.kind, VerifyResult::Kind::Failed);
  // The replay sleeps 3 s and the timeout is 0.3 s, so the limit of 2 s proves that the pool gave
  // up by itself and still leaves room for a slow machine.
  EXPECT_LT(hung.seconds, 2.0) << "given up at the timeout";
  const VerifyResult next = pool.Submit("FAKE 9 9 9 0000000000000009")->get();
  ASSERT_EQ(next.kind, VerifyResult::Kind::Done) << next.error;
  EXPECT_EQ(next.verification.simulated.score, 9);
  EXPECT_TRUE(pool.Alive());
}

TEST(VerifierPool, MissingProgramFailsAtStart) {
  VerifierSettings settings = Fake(1, 1);
  settings.program = "/nonexistent/ovalith-verifier";
  // The braces matter: VerifierPool(settings) with round brackets would declare a new variable
  // named settings.
  EXPECT_THROW(VerifierPool{settings}, std::runtime_error);
}

TEST(VerifierQueue, FullQueueIs503AndReadsDoNotWait) {
  ScratchFolder scratch("queue");
  const Secrets secrets = MakeSecrets(scratch.Path() / "secrets");
  RedisServer redis(secrets, scratch.Path() / "redis");
  // One worker and one place mean that two rounds fill the service. The limits per minute are 0 so
  // that the senders' repeated tries are not stopped by a 429.
  ServiceProcess service(secrets, scratch.Path() / "service", {"--redis", "127.0.0.1:" + std::to_string(redis.Port())},
                         OVALITH_FAKE_VERIFIER, {"--workers", "1", "--queue", "1", "--rounds-per-minute", "0",
                                                 "--writes-per-minute", "0", "--retry-after", "4"});
  auto client = service.Client();
  const Player p = SignUp(*client);
  const std::string rounds = std::string("/v1/boards/") + TEST_BOARD + "/rounds";
  // Two slow verifications: one on the worker, one in the queue's only place.
  std::vector<std::thread> senders;
  // Each thread writes only its own element and the vector never grows, so no lock is needed; the
  // values are read after the join.
  std::vector<int> statuses(2, 0);
  for (int i = 0; i < 2; ++i)
    senders.emplace_back([&, i] {
      // Each sender's post blocks while its round is verified, so the main thread's client stays
      // free for the metrics and the board.
      auto own = service.Client();
      // The second may find the first still in the queue's only place: it tries again until
      // the worker has taken the first.
      for (int attempt = 0; attempt < 100; ++attempt) {
        // The index goes into both the seed and the digest, so neither round is taken for a repeat
        // of the other.
        const auto r = own->Post(rounds, Bearer(p), "SLEEP 4000 FAKE 1 1 " + std::to_string(i) + " 00000000000000f" +
                                                        std::to_string(i),
                                 "application/octet-stream");
        // No answer becomes -1, which ends the tries too, since only a 503 leads to another.
        statuses[i] = r ? r->status : -1;
        if (statuses[i] != 503) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    });
  const bool queued = WaitFor(
      [&] {
        const auto m = client->Get("/metrics");
        return m && m->body.find("ovalith_verification_queue_depth 1") != std::string::npos;
      },
      std::chrono::seconds(15));
  EXPECT_TRUE(queued) << "one verification running, one waiting";
  // An ASSERT would return here with the threads still joinable, and destroying them would end the
  // whole process.
  if (queued) {
    // This round has a digest of its own, so the full queue is what refuses it; the 4 comes from
    // --retry-after.
    const auto refused = client->Post(rounds, Bearer(p), "FAKE 1 1 9 00000000000000f9", "application/octet-stream");
    EXPECT_TRUE(refused && refused->status == 503 && refused->get_header_value("Retry-After") == "4")
        << (refused ? refused->body : "no answer");
    // A read while both verifications are still running is answered, not queued behind them.
    const auto top = client->Get(std::string("/v1/boards/") + TEST_BOARD);
    EXPECT_TRUE(top && top->status == 200);
    const auto m = client->Get("/metrics");
    EXPECT_TRUE(m && m->body.find("ovalith_verification_queue_depth 1") != std::string::npos)
        << "the read was answered while a verification still waited";
  }
  for (auto& t : senders) t.join();
  EXPECT_EQ(statuses[0], 200);
  // The single worker takes the rounds one after the other, so the second sender waits about 8 s:
  // 4 s in the queue and 4 s running.
  EXPECT_EQ(statuses[1], 200);
}

}  // namespace
}  // namespace ovl::server::test
