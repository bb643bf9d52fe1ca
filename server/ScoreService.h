#pragma once
// The HTTP side of ovalith-server: API version 1 (server/openapi.yaml) over cpp-httplib.
// Reads run on the HTTP threads and never wait behind verifications: a submission waits for
// its re-simulation only while it has a place in the verifiers' bounded queue, and the HTTP
// threads outnumber those places by a margin kept for readers.

#include <chrono>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <string>

#include "server/Metrics.h"
#include "server/RedisPool.h"
#include "server/ScoreStore.h"
#include "server/ServerConfig.h"
#include "server/VerifierPool.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace ovl::server {

class ScoreService {
 public:
  explicit ScoreService(ServerConfig config);
  ~ScoreService();
  ScoreService(const ScoreService&) = delete;
  ScoreService& operator=(const ScoreService&) = delete;

  // Binds the listening socket; the port (the one picked, for port 0). Throws when it cannot.
  int Bind();
  // Serves until Stop().
  void Serve();
  void Stop();

  // The clock boards use; a test may set it.
  void SetClock(std::function<UnixSeconds()> clock) { clock_ = std::move(clock); }

 private:
  void Handle(const httplib::Request& request, httplib::Response& response);
  void Dispatch(const httplib::Request& request, httplib::Response& response, std::string& routeName);
  std::string ClientAddress(const httplib::Request& request) const;
  bool AllowedOrigin(const std::string& origin) const;
  bool KnownBoard(const std::string& board) const;

  ServerConfig config_;
  Metrics metrics_;
  std::unique_ptr<RedisPool> redis_;
  std::unique_ptr<ScoreStore> store_;
  std::unique_ptr<VerifierPool> verifiers_;
  std::unique_ptr<httplib::Server> http_;
  std::function<UnixSeconds()> clock_;

  // Recently answered pages of the top, by board, span, period, offset and limit.
  struct CachedPage {
    std::chrono::steady_clock::time_point until;
    std::string body;
  };
  std::mutex cacheMutex_;
  std::unordered_map<std::string, CachedPage> topCache_;
};

}  // namespace ovl::server
