/*
 * Turns the command line into a checked server configuration, and makes the Redis password and
 * access list on a first setup. ParseCommandLine lets CLI11 fill the fields, then converts
 * addresses and timeouts, gathers and checks the boards, and reads the password last. A failure
 * comes back as an exit code, with a message where CLI11 has not printed one itself, and leaves
 * the configuration unset. InitRedisSecrets throws instead, and either finds both secret files or
 * creates both.
 */
#include "server/ServerConfig.h"

#include <CLI/CLI.hpp>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <fstream>

#include "server/Crypto.h"
#include "server/Requests.h"

namespace ovl::server {

namespace {
// The link leads to the running program even when it was started through PATH or a symbolic link.
// Without it, argv0 is used; a bare name there has no folder, so the result is the bare file name.
std::string NextToProgram(const char* argv0, const char* name) {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) self = argv0;
  return (self.parent_path() / name).string();
}

void WriteNewFile(const std::filesystem::path& path, const std::string& text, mode_t mode) {
  // O_EXCL: an existing file is never replaced; the mode is set at creation, never widened.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) throw std::runtime_error("cannot create " + path.string());
  // A short write counts as a failure, and fsync makes sure that success means the text has
  // reached the disk.
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok) throw std::runtime_error("cannot write " + path.string());
}
}  // namespace

// Does nothing when both files are there, so it can run before every start without changing a
// password in use.
void InitRedisSecrets(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // A folder made here is for the service's user alone.
  if (fs::create_directories(folder, ec)) fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
  // The error may come from making the folder or from setting its permissions. A folder that
  // already existed gives no error and keeps its permissions.
  if (ec) throw std::runtime_error("cannot create the folder " + folder);
  const fs::path passwordFile = fs::path(folder) / "redis-password";
  const fs::path aclFile = fs::path(folder) / "users.acl";
  if (fs::exists(passwordFile) && fs::exists(aclFile)) return;
  // The two files hold the same password, one as text and one as a hash, so a missing one cannot
  // be replaced alone by a fresh random one. A run that stops between the two writes below also
  // ends here next time.
  if (fs::exists(passwordFile) != fs::exists(aclFile))
    throw std::runtime_error("only one of redis-password and users.acl is in " + folder + ": remove it or make both");
  // The hash in the access list is taken without the newline that the file gets, so whoever reads
  // the file must drop that newline before logging in.
  const std::string password = RandomHex(32);
  WriteNewFile(passwordFile, password + "\n", 0600);
  // The service's own user may touch only the service's keys; Redis keeps only the hash.
  // Replicas and Sentinels log in as ovalith too (replication, failover, the Sentinels' checks).
  // The default user is off: nobody can log in as it, and a new connection must AUTH. It keeps
  // the writes of a transaction on our keys, because Redis 7.0 replays the append-only file as
  // the default user and re-checks each EXEC against it: without them every MULTI/EXEC in the
  // file (what a script's writes become) is dropped at restart, and acknowledged rounds with it.
  const std::string acl = "user default off resetchannels -@all +@write +multi +exec ~ovalith:*\n"
                          "user ovalith on #" + Sha256Hex(password) + " ~ovalith:* &* +@all\n";
  // Written second, so an access list made here never exists without its password file.
  WriteNewFile(aclFile, acl, 0600);
}

// Each return before the last leaves parsed.config as it was constructed, so a caller must look at
// the exit code and the init folder before using it.
ParsedCommandLine ParseCommandLine(int argc, char** argv) {
  ParsedCommandLine parsed;
  ServerConfig config;
  // Starting from no boards lets the check further down tell that none was named.
  config.boards.clear();
  CLI::App app{"ovalith-server: the online score board; a round counts only when its replay re-simulates to it"};
  app.set_config("--config", "", "Read options from this file (key = value lines)");
  // These are plain text and numbers because the configuration holds parsed addresses and
  // durations; they are converted after parsing. The values here are the defaults.
  std::string listen = "127.0.0.1:8080", redis = "127.0.0.1:6379";
  std::vector<std::string> sentinels;
  int connectMs = 500, commandMs = 2000, verifyMs = 30000;
  app.add_option("--listen", listen, "Address to listen on, HOST:PORT (PORT 0 picks a free one)");
  app.add_option("--port-file", config.portFile, "Write the port listened on to this file");
  app.add_option("--tls-cert", config.tlsCertificate, "Serve HTTPS with this certificate (PEM); TLS is a proxy's job by default");
  app.add_option("--tls-key", config.tlsKey, "The certificate's private key (PEM)");
  app.add_option("--board", config.boards, "A board this deployment keeps (repeat for more)");
  std::string deployment;
  app.add_option("--deployment", deployment, "The game's deployment.json: its leaderboard_top_players is a board");
  app.add_option("--allow-origin", config.allowedOrigins, "A browser origin allowed to call the API (CORS)");
  app.add_option("--trusted-proxy", config.trustedProxies, "A proxy's address whose X-Forwarded-For is believed");
  app.add_option("--metrics-from", config.metricsFrom, "A client address that may read /metrics (default: loopback)");
  app.add_option("--redis", redis, "Redis primary, HOST:PORT");
  app.add_option("--redis-socket", config.redis.unixSocket, "Redis Unix socket instead of --redis");
  app.add_option("--sentinel", sentinels, "A Sentinel, HOST:PORT (repeat); the primary is asked of them");
  app.add_option("--sentinel-master", config.redis.masterName, "The name the Sentinels know the primary by");
  app.add_option("--redis-user", config.redis.user, "Redis ACL user");
  app.add_option("--redis-password-file", config.passwordFile, "File (mode 0600) holding the Redis user's password")
      ->required();
  app.add_option("--redis-connections", config.redis.maxConnections, "Most Redis connections open at once");
  app.add_option("--redis-connect-timeout-ms", connectMs);
  app.add_option("--redis-timeout-ms", commandMs);
  app.add_option("--wait-replicas", config.store.waitReplicas, "Answer a round only once this many replicas have it");
  app.add_option("--wait-timeout-ms", config.store.waitTimeoutMs);
  app.add_option("--day-kept-days", config.store.dayKeptDays);
  app.add_option("--week-kept-days", config.store.weekKeptDays);
  app.add_option("--round-kept-days", config.store.roundKeptDays);
  app.add_option("--verifier", config.verifier.program, "The ovalith-verifier program");
  app.add_option("--workers", config.verifier.workers, "Verifier processes (0: one per core)");
  app.add_option("--queue", config.verifier.queueCapacity, "Replays waiting for a verifier at most (0: 4 per worker)");
  app.add_option("--verify-timeout-ms", verifyMs, "Give up on a replay after this long (a worker that takes longer is started again)");
  app.add_option("--max-body-bytes", config.limits.maxBodyBytes);
  app.add_option("--read-timeout", config.limits.readTimeoutSeconds, "Seconds a slow client gets to send a request");
  app.add_option("--threads", config.limits.threads, "HTTP threads (0: queue + workers + 32)");
  app.add_option("--rounds-per-minute", config.limits.roundsPerPlayerPerMinute, "Per player (0: no limit)");
  app.add_option("--writes-per-minute", config.limits.writesPerAddressPerMinute, "Per address (0: no limit)");
  app.add_option("--players-per-hour", config.limits.playersPerAddressPerHour, "New players per address (0: no limit)");
  app.add_option("--reads-per-minute", config.limits.readsPerAddressPerMinute, "Per address (0: no limit)");
  app.add_option("--retry-after", config.limits.retryAfterSeconds, "Seconds in Retry-After while busy or Redis is down");
  app.add_option("--top-cache-ms", config.limits.topCacheMs, "Serve a page of the top from memory this long (0: never)");
  app.add_flag("--access-log", config.accessLog, "Log every request (method, path, status; never a header)");
  // Goes to the parsed result and not to the configuration, because it selects another job for the
  // program.
  app.add_option("--init-redis", parsed.initRedisFolder,
                 "Make the Redis secrets (users.acl, redis-password) in this folder if missing, and exit");
  app.set_version_flag("--version", "ovalith-server " OVALITH_VERSION);
  try {
    // CLI11 checks required options inside parse, so the password file has to be made optional
    // before that call. It cannot be required here, as this run is the one that creates it. Only
    // the command line is scanned, in both spellings, with a space or with an equals sign.
    if (argc > 1) {
      // --init-redis needs no other option.
      for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--init-redis" || std::string(argv[i]).rfind("--init-redis=", 0) == 0)
          app.get_option("--redis-password-file")->required(false);
    }
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help and version requests arrive here as exceptions too, with exit code 0. CLI11 prints the
    // text itself, so the message stays empty.
    parsed.exitCode = app.exit(e);
    return parsed;
  }
  // Leaves before the checks for boards and the password, which a setup run does not have yet.
  if (!parsed.initRedisFolder.empty()) return parsed;
  try {
    config.listen = ParseHostPort(listen);
    config.redis.address = ParseHostPort(redis);
    for (const auto& s : sentinels) config.redis.sentinels.push_back(ParseHostPort(s));
    // Port 0 means a free port when listening but cannot be connected to, so only the Redis and
    // Sentinel addresses refuse it.
    if (config.redis.address.port == 0) throw std::runtime_error("Redis has no port 0: " + redis);
    for (const auto& s : config.redis.sentinels)
      if (s.port == 0) throw std::runtime_error("a Sentinel has no port 0");
  } catch (const std::exception& e) {
    parsed.exitCode = 2;
    parsed.message = std::string("ovalith-server: ") + e.what();
    return parsed;
  }
  if (!deployment.empty()) {
    std::ifstream in(deployment);
    // With exceptions turned off, a missing, empty or broken file gives a discarded value, and the
    // test below reports it. That test must keep its order: looking up an absent key in a const
    // object is undefined.
    const nlohmann::json json = nlohmann::json::parse(in, nullptr, false);
    if (json.is_discarded() || !json.is_object() || !json.contains("leaderboard_top_players") ||
        !json["leaderboard_top_players"].is_string()) {
      parsed.exitCode = 2;
      parsed.message = "ovalith-server: " + deployment + " has no leaderboard_top_players";
      return parsed;
    }
    // Adds to the boards given with --board and does not replace them; the name goes through the
    // same check as theirs.
    config.boards.push_back(json["leaderboard_top_players"].get<std::string>());
  }
  if (config.boards.empty()) {
    parsed.exitCode = 2;
    parsed.message = "ovalith-server: name at least one board (--board NAME or --deployment FILE)";
    return parsed;
  }
  for (const auto& board : config.boards) {
    // Board names become part of Redis keys, where a closing brace would end the cluster's hash
    // tag early and a colon would blur the fields. The message shows at most 80 characters of a
    // bad name.
    if (!IsBoardName(board)) {
      parsed.exitCode = 2;
      parsed.message = "ovalith-server: a board name is 1 to 64 letters, digits, - or _: " + board.substr(0, 80);
      return parsed;
    }
  }
  // True when just one of the two is given; both empty means plain HTTP.
  if (config.tlsCertificate.empty() != config.tlsKey.empty()) {
    parsed.exitCode = 2;
    parsed.message = "ovalith-server: --tls-cert and --tls-key go together";
    return parsed;
  }
  config.redis.connectTimeout = std::chrono::milliseconds(connectMs);
  config.redis.commandTimeout = std::chrono::milliseconds(commandMs);
  config.verifier.timeout = std::chrono::milliseconds(verifyMs);
  // A --verifier path wins; otherwise the verifier is expected in the server's own folder.
  if (config.verifier.program.empty()) config.verifier.program = NextToProgram(argv[0], "ovalith-verifier");
  try {
    // Comes after the other checks, so a wrong option is reported without the secret being read.
    config.redis.password = ReadSecretFile(config.passwordFile);
  } catch (const std::exception& e) {
    parsed.exitCode = 2;
    parsed.message = std::string("ovalith-server: ") + e.what();
    return parsed;
  }
  parsed.config = std::move(config);
  return parsed;
}

}  // namespace ovl::server
