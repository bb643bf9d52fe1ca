#pragma once
// The service's settings, from the command line and (with --config FILE) a file of the same
// option names (`key = value` lines, lists as [a, b]); the command line wins over the file.

#include <optional>
#include <string>
#include <vector>

#include "server/RedisPool.h"
#include "server/ScoreStore.h"
#include "server/VerifierPool.h"

namespace ovl::server {

struct Limits {
  std::size_t maxBodyBytes = 256 * 1024;
  int readTimeoutSeconds = 5;
  int threads = 0;                    // 0: enough for every queued verification and 32 readers
  int roundsPerPlayerPerMinute = 30;
  int writesPerAddressPerMinute = 120;
  int playersPerAddressPerHour = 30;
  int readsPerAddressPerMinute = 0;   // 0: reads are not limited
  int retryAfterSeconds = 2;
  // Pages of the top are served from memory for this long (0: every read asks Redis).
  int topCacheMs = 500;
};

struct ServerConfig {
  HostPort listen{"127.0.0.1", 8080};
  std::string tlsCertificate;
  std::string tlsKey;
  std::string portFile;  // where to write the bound port (for --listen HOST:0)
  std::vector<std::string> boards;
  std::vector<std::string> allowedOrigins;
  std::vector<std::string> trustedProxies;
  // Clients that may read /metrics (after X-Forwarded-For from a trusted proxy).
  std::vector<std::string> metricsFrom{"127.0.0.1", "::1"};
  std::string passwordFile;
  bool accessLog = false;
  RedisSettings redis;
  StoreSettings store;
  VerifierSettings verifier;
  Limits limits;
};

struct ParsedCommandLine {
  std::optional<ServerConfig> config;  // none: exit with `exitCode` after printing `message`
  int exitCode = 0;
  std::string message;
  std::string initRedisFolder;         // --init-redis DIR
};

ParsedCommandLine ParseCommandLine(int argc, char** argv);

// A fresh deployment's Redis secrets in `folder`: "users.acl" (the service's ACL user with the
// SHA-256 of its password, the default user off) and "redis-password" (mode 0600), made with
// the operating system's randomness. Existing files are kept, so a restart changes nothing.
// Throws with a one-line reason.
void InitRedisSecrets(const std::string& folder);

}  // namespace ovl::server
