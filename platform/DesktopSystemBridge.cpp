#include "platform/DesktopSystemBridge.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/Application.h"
#include "engine/Excerpt.h"

extern char** environ;

namespace ovl {

namespace {

// xdg-mime answers with one desktop file name; anything longer is not an answer.
constexpr std::size_t MAX_ANSWER_BYTES = 4096;

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
  std::size_t start = 0;
  while (start < s.size() && (s[start] == ' ' || s[start] == '\t')) ++start;
  return s.substr(start);
}

std::string StatusText(int status) {
  return status < 0 ? std::string("it was killed") : "status " + std::to_string(status);
}

// Collects a child that has ended; the status, once it has.
std::optional<int> Reaped(pid_t pid) {
  int status = 0;
  pid_t r = 0;
  do {
    r = waitpid(pid, &status, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == 0) return std::nullopt;
  if (r < 0) return -1;  // not ours any more: nothing to wait for
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

DesktopSystemBridge::DesktopSystemBridge(std::string id, std::filesystem::path tools, std::chrono::milliseconds limit)
    : packageId(std::move(id)), toolDir(std::move(tools)), timeLimit(limit) {}

DesktopSystemBridge::~DesktopSystemBridge() {
  // The game is going: tools still asking are stopped; an opener that has started a handler is
  // left to it.
  for (Request& r : requests) {
    GiveUp(r.helper, !r.opening);
    if (!r.opening && !r.helper.status) {
      while (waitpid(r.helper.pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
  }
  requests.clear();
  Pump();
}

std::filesystem::path DesktopSystemBridge::CacheDir() const { return Application::TemporaryCachePath(); }

std::string DesktopSystemBridge::Tool(const char* name) const {
  return toolDir.empty() ? std::string(name) : (toolDir / name).string();
}

// Starts argv[0] with the arguments as given, in a process group of its own (so a tool past
// its time can be stopped with whatever it started); stdout comes back through a pipe that is
// never waited on when readOutput, else it goes nowhere, as stdin and stderr do.
Result<DesktopSystemBridge::Helper> DesktopSystemBridge::Launch(const std::vector<std::string>& argv, bool readOutput) {
  int fds[2] = {-1, -1};
  if (readOutput && pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return Fail(std::string("cannot make a pipe: ") + std::strerror(errno));
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (readOutput) {
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  Helper helper;
  const bool onPath = argv[0].find('/') == std::string::npos;
  const int rc = onPath ? posix_spawnp(&helper.pid, args[0], &actions, &attributes, args.data(), environ)
                        : posix_spawn(&helper.pid, args[0], &actions, &attributes, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (readOutput) close(fds[1]);
  if (rc != 0) {
    if (readOutput) close(fds[0]);
    return Fail("cannot start " + PrintablePath(argv[0]) + ": " + std::strerror(rc));
  }
  helper.output = readOutput ? fds[0] : -1;
  helper.deadline = std::chrono::steady_clock::now() + timeLimit;
  return helper;
}

void DesktopSystemBridge::GiveUp(Helper& helper, bool stop) {
  if (helper.output >= 0) close(helper.output);
  helper.output = -1;
  if (helper.pid <= 0) return;
  // The whole group: a tool that has exited may have left a child holding its output.
  if (stop) kill(-helper.pid, SIGKILL);
  if (!helper.status) strays.push_back(helper.pid);
}

void DesktopSystemBridge::Start(Request request) {
  auto helper = Launch({Tool("xdg-mime"), "query", "default", request.mimeType}, true);
  if (!helper) {
    request.done(Fail(helper.Error()));
    return;
  }
  request.helper = *helper;
  requests.push_back(std::move(request));
}

bool DesktopSystemBridge::Advance(Request& request, std::chrono::steady_clock::time_point now) {
  Helper& h = request.helper;
  // What the tool has said so far, without waiting for more.
  while (h.output >= 0) {
    char buffer[512];
    const ssize_t n = read(h.output, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) {
      close(h.output);
      h.output = -1;
      break;
    }
    if (h.said.size() < MAX_ANSWER_BYTES) h.said.append(buffer, static_cast<std::size_t>(n));
  }
  if (!h.status) h.status = Reaped(h.pid);
  const bool finished = h.status && h.output < 0;
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f s", static_cast<double>(timeLimit.count()) / 1000.0);

  if (!request.opening) {
    if (!finished) {
      if (now < h.deadline) return false;
      GiveUp(h, true);
      request.done(Fail("xdg-mime gave no answer for " + request.mimeType + " within " + std::string(seconds)));
      return true;
    }
    if (*h.status != 0) {
      request.done(Fail("xdg-mime query default " + request.mimeType + " failed (" + StatusText(*h.status) + ")"));
      return true;
    }
    if (Trim(h.said).empty()) {
      const bool scheme = request.mimeType.rfind("x-scheme-handler/", 0) == 0;
      request.done(Fail(scheme ? "no application handles " + request.mimeType.substr(17) + ": addresses"
                                  : "no application takes " + request.mimeType + " pictures"));
      return true;
    }
    auto opener = Launch({Tool("xdg-open"), request.target}, false);
    if (!opener) {
      request.done(Fail(opener.Error()));
      return true;
    }
    request.opening = true;
    request.helper = *opener;
    return false;
  }

  if (!finished) {
    if (now < h.deadline) return false;
    // Still running: on a desktop without its own opener, xdg-open runs the handler itself and
    // lasts as long as it does. It has taken the request; it is left to it.
    GiveUp(h, false);
    request.done(Status());
    return true;
  }
  if (*h.status != 0) {
    request.done(Fail("xdg-open did not open " + request.shown + " (" + StatusText(*h.status) + ")"));
    return true;
  }
  request.done(Status());
  return true;
}

void DesktopSystemBridge::Pump() {
  std::erase_if(strays, [](pid_t pid) { return Reaped(pid).has_value(); });
  const auto now = std::chrono::steady_clock::now();
  // An answer may start another request (a fallback): those wait for the next Pump.
  std::vector<Request> current = std::move(requests);
  requests.clear();
  std::vector<Request> waiting;
  for (Request& r : current)
    if (!Advance(r, now)) waiting.push_back(std::move(r));
  for (Request& r : requests) waiting.push_back(std::move(r));
  requests = std::move(waiting);
}

void DesktopSystemBridge::StartSend(const SendRequest& request, Completion done) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(request.file, ec)) {
    done(Fail("no file to send at " + PrintablePath(request.file)));
    return;
  }
  // "image/*" is a request for whoever takes pictures; the desktop answers for the actual type.
  Start({request.file, "image/jpeg", PrintablePath(request.file), false, {}, std::move(done)});
}

void DesktopSystemBridge::StartView(std::string_view address, Completion done) {
  const std::string scheme = SchemeOf(address);
  if (scheme.empty()) {
    done(Fail(QuotedExcerpt(address) + " is not an address"));
    return;
  }
  Start({std::string(address), "x-scheme-handler/" + scheme, QuotedExcerpt(address), false, {}, std::move(done)});
}

}  // namespace ovl
