#include "platform/DesktopSystemBridge.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/Application.h"

extern char** environ;

namespace ovl {

namespace {

struct Spawned {
  pid_t pid = -1;
  std::string error;
};

// Starts argv[0] with the arguments as given; stdout goes to outFd when it is not -1, and
// stdin and stderr go nowhere.
Spawned Spawn(const std::vector<std::string>& argv, int outFd) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (outFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  Spawned out;
  const bool onPath = argv[0].find('/') == std::string::npos;
  const int rc = onPath ? posix_spawnp(&out.pid, args[0], &actions, nullptr, args.data(), environ)
                        : posix_spawn(&out.pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    out.pid = -1;
    out.error = "cannot start " + argv[0] + ": " + std::strerror(rc);
  }
  return out;
}

int WaitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
  std::size_t start = 0;
  while (start < s.size() && (s[start] == ' ' || s[start] == '\t')) ++start;
  return s.substr(start);
}

}  // namespace

DesktopSystemBridge::DesktopSystemBridge(std::string id, std::filesystem::path tools)
    : packageId(std::move(id)), toolDir(std::move(tools)) {}

DesktopSystemBridge::~DesktopSystemBridge() { Pump(); }

std::filesystem::path DesktopSystemBridge::CacheDir() const { return Application::TemporaryCachePath(); }

std::string DesktopSystemBridge::Tool(const char* name) const {
  return toolDir.empty() ? std::string(name) : (toolDir / name).string();
}

void DesktopSystemBridge::Pump() {
  std::erase_if(openers, [](pid_t pid) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    return r == pid || (r < 0 && errno == ECHILD);
  });
}

BridgeResult DesktopSystemBridge::DefaultHandler(const std::string& mimeType, std::string& handler) const {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {false, std::string("cannot make a pipe: ") + std::strerror(errno)};
  const Spawned query = Spawn({Tool("xdg-mime"), "query", "default", mimeType}, fds[1]);
  close(fds[1]);
  if (query.pid < 0) {
    close(fds[0]);
    return {false, query.error};
  }
  std::string output;
  char buffer[512];
  for (;;) {
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (output.size() < 4096) output.append(buffer, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  const int status = WaitFor(query.pid);
  handler = Trim(output);
  if (status != 0) return {false, "xdg-mime query default " + mimeType + " failed"};
  return {true, {}};
}

BridgeResult DesktopSystemBridge::Open(const std::string& target) {
  const Spawned opener = Spawn({Tool("xdg-open"), target}, -1);
  if (opener.pid < 0) return {false, opener.error};
  openers.push_back(opener.pid);
  return {true, {}};
}

BridgeResult DesktopSystemBridge::DoSend(const SendRequest& request) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(request.file, ec)) return {false, "no file to send at " + request.file};
  // "image/*" is a request for whoever takes pictures; the desktop answers for the actual type.
  std::string handler;
  BridgeResult r = DefaultHandler("image/jpeg", handler);
  if (!r.ok) return r;
  if (handler.empty()) return {false, "no application takes image/jpeg pictures"};
  return Open(request.file);
}

BridgeResult DesktopSystemBridge::DoView(std::string_view address) {
  const std::string scheme = SchemeOf(address);
  if (scheme.empty()) return {false, std::string(address).append(" is not an address")};
  std::string handler;
  BridgeResult r = DefaultHandler("x-scheme-handler/" + scheme, handler);
  if (!r.ok) return r;
  if (handler.empty()) return {false, "no application handles " + scheme + ": addresses"};
  return Open(std::string(address));
}

}  // namespace ovl
