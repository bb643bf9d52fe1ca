/*
 * Runs real redis-server and redis-sentinel processes for the tests, each in its own folder on a
 * loopback port, and talks to them over one short connection per command. ChildProcess owns the
 * pid; -1 means there is nothing left to signal or reap. RedisServer and Sentinel write a config
 * file, start the child and poll PING through DirectCommand, so a finished constructor means the
 * port is open and the login works. Both need the password and ACL file from MakeSecrets first.
 */
#include "server/tests/RedisFixture.h"

#include <fcntl.h>
#include <hiredis/hiredis.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <functional>
#include <stdexcept>
#include <thread>

#include "server/ServerConfig.h"

namespace ovl::server::test {

namespace fs = std::filesystem;

// mkdtemp replaces the X's inside the string itself, so the buffer must be writable and the path
// is taken only afterwards.
ScratchFolder::ScratchFolder(const std::string& name) {
  std::string pattern = (fs::temp_directory_path() / ("ovalith-" + name + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder");
  path_ = pattern;
}

// The error_code form keeps a failed removal from throwing out of a destructor. Processes that
// write here should be declared after the folder, so that they stop before it is removed.
ScratchFolder::~ScratchFolder() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

// Binding to port 0 lets the kernel choose, and getsockname reads the choice back. The socket is
// closed again so that the child can bind the port.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t size = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    ::close(fd);
    throw std::runtime_error("no free port");
  }
  const int port = ntohs(address.sin_port);
  ::close(fd);
  return port;
}

// The argument pointers refer into argv, which is held by value and outlives the fork; execvp
// needs the closing null pointer.
ChildProcess::ChildProcess(std::vector<std::string> argv, const fs::path& log) {
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  // Append mode keeps the log of an earlier run when a server restarts. Close-on-exec drops this
  // descriptor in the child, while the dup2 copies on 1 and 2 stay open.
  const int logFd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died between fork and prctl, the death signal would not come any more; a
    // changed parent pid reveals that.
    if (::getppid() != parent) ::_exit(127);
    // Its own process group, so a Ctrl-C on the test does not reach it twice.
    ::setpgid(0, 0);
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    if (logFd >= 0) {
      ::dup2(logFd, 1);
      ::dup2(logFd, 2);
    }
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  if (logFd >= 0) ::close(logFd);
  // Only a failed fork shows here. A program that cannot be executed exits with 127 in the child,
  // and the servers notice it when their PING wait runs out.
  if (pid_ < 0) throw std::runtime_error("cannot start " + argv[0]);
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) Stop();
}

// The source gives up its pid, or its destructor would stop the child that has just moved.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept : pid_(other.pid_), status_(other.status_) { other.pid_ = -1; }

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    // Overwriting a live pid would leave that child running with no owner, so it is stopped first.
    if (pid_ > 0) Stop();
    pid_ = other.pid_;
    status_ = other.status_;
    other.pid_ = -1;
  }
  return *this;
}

// Not a pure query: a child found dead is reaped here, and its status is kept for a later Stop or
// Wait.
bool ChildProcess::Running() {
  if (pid_ <= 0) return false;
  if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
    pid_ = -1;
    return false;
  }
  return true;
}

void ChildProcess::Signal(int signal) {
  if (pid_ > 0) ::kill(pid_, signal);
}

// Asks with SIGTERM, polls every 10 ms until the grace time is over, then kills. The result is the
// raw waitpid status, not an exit code, and a repeated call returns the stored one.
int ChildProcess::Stop(std::chrono::milliseconds grace) {
  if (pid_ <= 0) return status_;
  ::kill(pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + grace;
  while (std::chrono::steady_clock::now() < deadline) {
    if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
      pid_ = -1;
      return status_;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  Kill();
  return status_;
}

int ChildProcess::Wait() {
  if (pid_ <= 0) return status_;
  ::waitpid(pid_, &status_, 0);
  pid_ = -1;
  return status_;
}

// Waits for the child to be gone, so its port and files are free when this returns and a restart
// can take them over.
void ChildProcess::Kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, &status_, 0);
  pid_ = -1;
}

// The files must be created before the password can be read back from one of them.
Secrets MakeSecrets(const fs::path& folder) {
  InitRedisSecrets(folder.string());
  Secrets secrets;
  secrets.folder = folder;
  secrets.passwordFile = folder / "redis-password";
  secrets.aclFile = folder / "users.acl";
  secrets.password = ReadSecretFile(secrets.passwordFile.string());
  return secrets;
}

fs::path ShippedRedisConfig() { return fs::path(OVALITH_SOURCE_DIR) / "server/redis/ovalith-redis.conf"; }

// The condition is tested before the deadline, so it runs at least once even with a zero limit. A
// slow check is not interrupted and can overrun the limit.
bool WaitFor(const std::function<bool()>& ready, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (ready()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Opens a fresh connection for each call, so it keeps working across kills and restarts. No
// connection or no answer gives a default RedisReply instead of an exception, which lets callers
// poll a server that is still starting.
RedisReply DirectCommand(int port, const std::vector<std::string>& args, const std::string& user,
                         const std::string& password) {
  RedisSettings settings;
  settings.address = {"127.0.0.1", port};
  RedisReply result;
  const timeval tv{1, 0};
  redisContext* context = redisConnectWithTimeout("127.0.0.1", port, tv);
  // A refused connection still returns a context, with err set, and that one has to be freed too.
  if (!context || context->err) {
    if (context) redisFree(context);
    return result;
  }
  redisSetTimeout(context, tv);
  const auto run = [&](const std::vector<std::string>& command) {
    std::vector<const char*> argv;
    std::vector<std::size_t> lengths;
    for (const auto& a : command) {
      argv.push_back(a.data());
      // Explicit lengths let an argument hold spaces or zero bytes.
      lengths.push_back(a.size());
    }
    auto* reply = static_cast<redisReply*>(
        redisCommandArgv(context, static_cast<int>(argv.size()), argv.data(), lengths.data()));
    RedisReply out;
    if (!reply) return out;
    // Only the shapes the tests look at.
    const std::function<RedisReply(const redisReply*)> convert = [&](const redisReply* r) {
      RedisReply c;
      switch (r->type) {
        case REDIS_REPLY_INTEGER: c.type = RedisReply::Type::Integer; c.integer = r->integer; break;
        case REDIS_REPLY_STRING: c.type = RedisReply::Type::String; c.text.assign(r->str, r->len); break;
        case REDIS_REPLY_STATUS: c.type = RedisReply::Type::Status; c.text.assign(r->str, r->len); break;
        case REDIS_REPLY_ERROR: c.type = RedisReply::Type::Error; c.text.assign(r->str, r->len); break;
        case REDIS_REPLY_ARRAY:
          c.type = RedisReply::Type::Array;
          // Nested arrays are copied in full by recursion, so the hiredis reply can be freed right
          // after.
          for (std::size_t i = 0; i < r->elements; ++i) c.elements.push_back(convert(r->element[i]));
          break;
        // A nil reply ends here and keeps the default type, which is how a missing key fails a
        // check for String.
        default: break;
      }
      return c;
    };
    out = convert(reply);
    freeReplyObject(reply);
    return out;
  };
  // With no user, no AUTH is sent; Anonymous relies on this to see what a stranger gets.
  if (!user.empty()) {
    const RedisReply auth = run({"AUTH", user, password});
    // A refused login is returned as the answer, so the caller sees that error and the command is
    // not sent.
    if (auth.type == RedisReply::Type::Error) {
      redisFree(context);
      return auth;
    }
  }
  result = run(args);
  redisFree(context);
  return result;
}

RedisServer::RedisServer(const Secrets& secrets, const fs::path& folder, std::optional<int> primaryPort,
                         std::string extraConfig)
    : secrets_(secrets), folder_(folder), primaryPort_(primaryPort), extraConfig_(std::move(extraConfig)) {
  fs::create_directories(folder_);
  fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::replace);
  // Chosen once and kept, so a restart comes back at the address its clients and replicas already
  // have.
  port_ = FreePort();
  Start();
}

RedisServer::~RedisServer() { Stop(); }

RedisSettings RedisServer::Settings() const {
  RedisSettings settings;
  settings.address = {"127.0.0.1", port_};
  settings.password = secrets_.password;
  settings.connectTimeout = std::chrono::milliseconds(300);
  settings.commandTimeout = std::chrono::milliseconds(2000);
  return settings;
}

void RedisServer::Start() {
  // The shipped file, then what this deployment sets; a replica's login to its primary is in a
  // 0600 file of its own, never on a command line.
  const fs::path config = folder_ / "redis.conf";
  {
    std::ofstream out(config);
    // The include comes first because a later line overrides an earlier one for single-value
    // settings such as port and dir; extraConfig can override those in turn.
    out << "include " << ShippedRedisConfig().string() << "\n"
        << "port " << port_ << "\n"
        << "dir " << folder_.string() << "\n"
        << "aclfile " << secrets_.aclFile.string() << "\n"
        << "supervised no\n"
        << extraConfig_;
    if (primaryPort_) {
      out << "replicaof 127.0.0.1 " << *primaryPort_ << "\n"
          << "masteruser ovalith\n"
          << "masterauth " << secrets_.password << "\n";
    }
  }
  // The file may hold the primary's password, so only the owner may read it.
  fs::permissions(config, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  process_ = ChildProcess({"redis-server", config.string()}, folder_ / "redis.log");
  // Only a status reply counts. While Redis is still loading its data it answers PING with an
  // error, so a restart returns only once the data is back.
  const bool up = WaitFor(
      [&] {
        const RedisReply reply = Command({"PING"});
        return reply.type == RedisReply::Type::Status;
      },
      std::chrono::seconds(10));
  if (!up) throw std::runtime_error("redis-server did not start on port " + std::to_string(port_));
}

// Port, folder and data stay as they are, so Start can bring the same server back.
void RedisServer::Kill() { process_.Kill(); }

std::string RedisServer::Log() const {
  std::ifstream in(folder_ / "redis.log");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
void RedisServer::Stop() { process_.Stop(); }

RedisReply RedisServer::Command(const std::vector<std::string>& args) const {
  return DirectCommand(port_, args, "ovalith", secrets_.password);
}
RedisReply RedisServer::Anonymous(const std::vector<std::string>& args) const { return DirectCommand(port_, args); }

Sentinel::Sentinel(const Secrets& secrets, const fs::path& folder, int primaryPort) : secrets_(secrets) {
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
  port_ = FreePort();
  const fs::path config = folder / "sentinel.conf";
  {
    // Sentinel rewrites its own file, so it gets a whole one; the same ACL user as Redis.
    std::ofstream out(config);
    const std::string acl = [&] {
      std::ifstream in(secrets.aclFile);
      // The default user off, with nothing (a Sentinel replays no file); the service's user as is.
      std::string line, all = "user default off\n";
      // The ACL file's own default user is left out because the line above replaces it; the other
      // lines are copied unchanged.
      while (std::getline(in, line))
        if (line.rfind("user default ", 0) != 0) all += line + "\n";
      return all;
    }();
    // The 2 after the port is the quorum: two Sentinels must agree that the primary is down. Each
    // one counts it as down after 1000 ms without a valid answer.
    out << "port " << port_ << "\n"
        << "bind 127.0.0.1\n"
        << "protected-mode yes\n"
        << "daemonize no\n"
        << "dir " << folder.string() << "\n"
        << acl
        << "sentinel monitor ovalith 127.0.0.1 " << primaryPort << " 2\n"
        << "sentinel auth-user ovalith ovalith\n"
        << "sentinel auth-pass ovalith " << secrets.password << "\n"
        << "sentinel sentinel-user ovalith\n"
        << "sentinel sentinel-pass " << secrets.password << "\n"
        << "sentinel down-after-milliseconds ovalith 1000\n"
        << "sentinel failover-timeout ovalith 4000\n"
        << "sentinel parallel-syncs ovalith 1\n";
  }
  fs::permissions(config, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  process_ = ChildProcess({"redis-sentinel", config.string()}, folder / "sentinel.log");
  const bool up = WaitFor([&] { return Command({"PING"}).type == RedisReply::Type::Status; }, std::chrono::seconds(10));
  if (!up) throw std::runtime_error("redis-sentinel did not start on port " + std::to_string(port_));
}

Sentinel::~Sentinel() { process_.Stop(); }

RedisReply Sentinel::Command(const std::vector<std::string>& args) const {
  return DirectCommand(port_, args, "ovalith", secrets_.password);
}
RedisReply Sentinel::Anonymous(const std::vector<std::string>& args) const { return DirectCommand(port_, args); }

}  // namespace ovl::server::test
