#include "server/tests/ServiceFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace ovl::server::test {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

ServiceProcess::ServiceProcess(const Secrets& secrets, const fs::path& folder, std::vector<std::string> redisArgs,
                               const std::string& verifier, std::vector<std::string> extra)
    : folder_(folder) {
  fs::create_directories(folder_);
  const fs::path portFile = folder_ / "port";
  std::vector<std::string> argv{OVALITH_SERVER_BINARY, "--listen", "127.0.0.1:0", "--port-file", portFile.string(),
                                "--redis-password-file", secrets.passwordFile.string(), "--board", TEST_BOARD,
                                "--verifier", verifier, "--redis-connect-timeout-ms", "300"};
  argv.insert(argv.end(), redisArgs.begin(), redisArgs.end());
  argv.insert(argv.end(), extra.begin(), extra.end());
  process_ = ChildProcess(argv, folder_ / "server.log");
  const bool up = WaitFor(
      [&] {
        if (!process_.Running()) return true;
        std::ifstream in(portFile);
        return static_cast<bool>(in >> port_);
      },
      std::chrono::seconds(10));
  if (!up || port_ == 0) throw std::runtime_error("ovalith-server did not start: " + Log());
}

ServiceProcess::~ServiceProcess() { process_.Stop(); }

std::string ServiceProcess::Log() const { return ReadFile(folder_ / "server.log"); }

std::unique_ptr<httplib::Client> ServiceProcess::Client() const {
  auto client = std::make_unique<httplib::Client>("127.0.0.1", port_);
  client->set_connection_timeout(2, 0);
  client->set_read_timeout(15, 0);
  return client;
}

std::string RealVerifier() {
#ifdef OVALITH_VERIFIER
  return OVALITH_VERIFIER;
#else
  return "";
#endif
}

Player SignUp(httplib::Client& client) {
  const auto result = client.Post("/v1/players");
  if (!result || result->status != 201) throw std::runtime_error("no new player");
  const auto json = nlohmann::json::parse(result->body);
  return {json.at("player").get<std::string>(), json.at("token").get<std::string>()};
}

httplib::Headers Bearer(const Player& player) { return {{"Authorization", "Bearer " + player.token}}; }

}  // namespace ovl::server::test
