#pragma once
// Redis, Sentinels and the service itself for the tests: each on a free loopback port, in a
// scratch folder of its own, with the shipped configuration (the service's ACL user with a
// generated password in a 0600 file, the default user off, protected mode, an append-only file
// synced on every write). Every process is stopped when its object goes, also when a test
// fails; and the kernel kills it if the test program dies first (PR_SET_PDEATHSIG, which
// fires when the starting *thread* ends: start them from the test's own thread).

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "server/RedisPool.h"

namespace ovl::server::test {

// An empty folder under the system's temporary folder, removed with the object.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& name);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A port nobody listens on right now (the kernel's pick for port 0).
int FreePort();

class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(std::vector<std::string> argv, const std::filesystem::path& log);
  ~ChildProcess();
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;

  pid_t Pid() const { return pid_; }
  bool Running();
  void Signal(int signal);
  // SIGTERM, then SIGKILL if it has not gone within the grace time; its exit status.
  int Stop(std::chrono::milliseconds grace = std::chrono::milliseconds(5000));
  // SIGKILL and wait.
  void Kill();
  // Waits for it to end by itself; its exit status (as waitpid gives it).
  int Wait();

 private:
  pid_t pid_ = -1;
  int status_ = 0;
};

// The secrets of one deployment, as `ovalith-server --init-redis` makes them.
struct Secrets {
  std::filesystem::path folder;
  std::filesystem::path passwordFile;
  std::filesystem::path aclFile;
  std::string password;
};
Secrets MakeSecrets(const std::filesystem::path& folder);

// The path of the shipped server/redis/ovalith-redis.conf.
std::filesystem::path ShippedRedisConfig();

class RedisServer {
 public:
  // A primary, or a replica of `primaryPort`.
  RedisServer(const Secrets& secrets, const std::filesystem::path& folder, std::optional<int> primaryPort = {},
              std::string extraConfig = "");
  ~RedisServer();

  void Start();
  void Kill();  // SIGKILL, as a crash would
  void Stop();
  int Port() const { return port_; }
  const std::filesystem::path& Folder() const { return folder_; }
  // A command as the service's user, on a fresh connection; Nil-typed reply on failure.
  RedisReply Command(const std::vector<std::string>& args) const;
  // A command as a client that knows no password.
  RedisReply Anonymous(const std::vector<std::string>& args) const;
  RedisSettings Settings() const;
  std::string Log() const;

 private:
  Secrets secrets_;
  std::filesystem::path folder_;
  std::optional<int> primaryPort_;
  std::string extraConfig_;
  int port_ = 0;
  ChildProcess process_;
};

class Sentinel {
 public:
  Sentinel(const Secrets& secrets, const std::filesystem::path& folder, int primaryPort);
  ~Sentinel();
  int Port() const { return port_; }
  RedisReply Command(const std::vector<std::string>& args) const;
  RedisReply Anonymous(const std::vector<std::string>& args) const;

 private:
  Secrets secrets_;
  int port_ = 0;
  ChildProcess process_;
};

// Waits until `ready` holds or the time is up; whether it held.
bool WaitFor(const std::function<bool()>& ready, std::chrono::milliseconds limit);

// One command on a fresh connection to host:port; authenticates first when user is given.
RedisReply DirectCommand(int port, const std::vector<std::string>& args, const std::string& user = "",
                         const std::string& password = "");

}  // namespace ovl::server::test
