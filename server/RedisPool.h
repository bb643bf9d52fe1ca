#pragma once
// Connections to the Redis that keeps the boards, through Debian's hiredis (plain, blocking
// contexts; one per request in flight, kept for reuse).
// The primary is either a fixed address or asked of the Sentinels by name: hiredis 0.14 has no
// Sentinel support, so `SENTINEL get-master-addr-by-name` is sent here, again after any
// connection failure or a READONLY answer (the primary we knew became a replica).
// A Redis that cannot be reached throws `RedisUnavailable`; the service answers 503 for it and
// simply tries again on the next request.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <condition_variable>
#include <stdexcept>
#include <string>
#include <vector>

struct redisContext;

namespace ovl::server {

struct RedisReply {
  enum class Type { Nil, Integer, String, Status, Error, Array };
  Type type = Type::Nil;
  long long integer = 0;
  std::string text;
  std::vector<RedisReply> elements;

  bool IsNil() const { return type == Type::Nil; }
};

class RedisUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// Redis answered a command with an error: a fault of ours, not of the network.
class RedisCommandError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct HostPort {
  std::string host;
  int port = 0;
};

struct RedisSettings {
  HostPort address{"127.0.0.1", 6379};
  std::string unixSocket;             // used instead of the address when set
  std::vector<HostPort> sentinels;    // when set, the primary is asked of them
  std::string masterName = "ovalith";
  std::string user = "ovalith";
  std::string password;               // read from the password file, never from a command line
  std::chrono::milliseconds connectTimeout{500};
  std::chrono::milliseconds commandTimeout{2000};
  int maxConnections = 32;
};

class RedisPool {
 public:
  explicit RedisPool(RedisSettings settings);
  ~RedisPool();
  RedisPool(const RedisPool&) = delete;
  RedisPool& operator=(const RedisPool&) = delete;

  // One command; arguments are passed as separate binary-safe strings, never formatted into a
  // command line.
  RedisReply Run(const std::vector<std::string>& args);
  // Several commands in one round trip, answers in order.
  std::vector<RedisReply> Pipeline(const std::vector<std::vector<std::string>>& commands);
  // EVALSHA of a script, loading it when this Redis does not know it yet.
  RedisReply Script(const std::string& body, const std::vector<std::string>& keys,
                    const std::vector<std::string>& args);

  // Called with every round trip's duration, for the metrics.
  void OnRoundTrip(std::function<void(double seconds)> callback) { roundTrip_ = std::move(callback); }
  // The address of the primary in use ("host:port"), empty when none is connected.
  std::string CurrentPrimary() const;

  // A failure elsewhere (a WAIT that timed out, a failover seen) makes every kept connection
  // stale: the next request asks the Sentinels again.
  void Invalidate();

 private:
  struct Connection;
  std::unique_ptr<Connection> Borrow();
  void Return(std::unique_ptr<Connection> connection);
  std::unique_ptr<Connection> Connect();
  HostPort FindPrimary();
  std::vector<RedisReply> Exchange(const std::vector<std::vector<std::string>>& commands);

  RedisSettings settings_;
  std::function<void(double)> roundTrip_;
  mutable std::mutex mutex_;
  std::condition_variable freed_;
  std::vector<std::unique_ptr<Connection>> idle_;
  int open_ = 0;
  std::uint64_t generation_ = 0;
  std::string primary_;
};

// Reads the whole password file, refusing one that others than its owner may read (a secret in
// a readable file is a secret no longer). Throws with a one-line reason.
std::string ReadSecretFile(const std::string& path);
// Parses "host:port" or "[v6]:port"; throws on a bad one.
HostPort ParseHostPort(const std::string& text);

}  // namespace ovl::server
