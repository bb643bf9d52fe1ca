#pragma once
// ovalith-server started as its own process for a test, on a free loopback port, against the
// test's Redis; stopped with its object.

#include <httplib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "server/tests/RedisFixture.h"

namespace ovl::server::test {

inline constexpr const char* TEST_BOARD = "CgkIplaceholder-top-players";

class ServiceProcess {
 public:
  // `redisArgs`: "--redis 127.0.0.1:P", or the Sentinels. `verifier`: the worker program.
  ServiceProcess(const Secrets& secrets, const std::filesystem::path& folder, std::vector<std::string> redisArgs,
                 const std::string& verifier, std::vector<std::string> extra = {});
  ~ServiceProcess();
  int Port() const { return port_; }
  std::unique_ptr<httplib::Client> Client() const;
  void Kill() { process_.Kill(); }
  int Stop() { return process_.Stop(); }
  bool Running() { return process_.Running(); }
  pid_t Pid() const { return process_.Pid(); }
  std::string Log() const;

 private:
  std::filesystem::path folder_;
  int port_ = 0;
  ChildProcess process_;
};

// The real worker when this build has it, else empty.
std::string RealVerifier();

// A new player: {id, token}.
struct Player {
  std::string id;
  std::string token;
};
Player SignUp(httplib::Client& client);
httplib::Headers Bearer(const Player& player);

std::string ReadFile(const std::filesystem::path& path);

// A round to send: the replay's bytes and the outcome it verifies to.
struct TestRound {
  std::string replay;
  std::string digest;
  std::uint64_t seed = 0;
  std::int64_t score = 0;
};
// `count` distinct rounds and the worker that verifies them: real replays recorded by the game
// and ovalith-verifier when this build has them, else rounds of the test double.
struct RoundSet {
  std::vector<TestRound> rounds;
  std::string verifier;
  bool real = false;
};
RoundSet MakeRounds(int count, const std::filesystem::path& folder);

// Sends every round once from `threads` threads, each round by player (index % players), and
// retries a round (same bytes) while the answer is 503 or no answer came, on the next client
// `clientFor` gives. Stops at the deadline. The rounds acknowledged (200) by index.
struct LoadResult {
  std::vector<bool> acknowledged;
  std::vector<std::string> answers;
  int retries = 0;
  int refused = 0;  // 4xx other than 429
  std::vector<std::string> refusals;
};
LoadResult SendRounds(const std::vector<TestRound>& rounds, const std::vector<Player>& players,
                      const std::function<std::unique_ptr<httplib::Client>(int attempt)>& clientFor, int threads,
                      std::chrono::seconds deadline);

}  // namespace ovl::server::test
