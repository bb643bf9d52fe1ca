#pragma once
// ovalith-server started as its own process for a test, on a free loopback port, against the
// test's Redis; stopped with its object.

#include <httplib.h>

#include <filesystem>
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

}  // namespace ovl::server::test
