#pragma once
// The system of a Linux desktop, through the freedesktop tools: a picture goes to the default
// application for its image type, an address to the handler of its scheme. The tools are
// started with an argument list (posix_spawn), never through a shell, so nothing in a path or
// an address is ever interpreted. They run beside the game: Pump, once a frame, reads what they
// have said so far and never waits, and a tool that has not answered within the time limit is
// stopped and its request fails (so the caller's fallback runs).

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <vector>

#include "platform/SystemBridge.h"

namespace ovl {

class DesktopSystemBridge : public SystemBridge {
 public:
  static constexpr std::chrono::milliseconds HELPER_TIME_LIMIT{2000};

  // toolDir: where xdg-mime and xdg-open are; empty looks them up on PATH.
  explicit DesktopSystemBridge(std::string packageId, std::filesystem::path toolDir = {},
                               std::chrono::milliseconds timeLimit = HELPER_TIME_LIMIT);
  ~DesktopSystemBridge() override;
  std::filesystem::path CacheDir() const override;
  std::string PackageId() const override { return packageId; }
  // Reads the tools' output, reaps those that have finished and answers the requests they
  // settle; stops a tool past its time limit. Never waits.
  void Pump() override;
  // Requests still waiting for a tool.
  std::size_t Waiting() const { return requests.size(); }

 protected:
  void StartSend(const SendRequest& request, Completion done) override;
  void StartView(std::string_view address, Completion done) override;

 private:
  // One tool started for a request: its output so far and, once it has exited, its status.
  struct Helper {
    pid_t pid = -1;
    int output = -1;  // the read end of its stdout, or -1 (not read, or at its end)
    std::string said;
    std::optional<int> status;  // the exit status; -1 when it died of a signal
    std::chrono::steady_clock::time_point deadline;
  };
  // A request goes through two tools: xdg-mime names the handler, then xdg-open starts it.
  struct Request {
    std::string target;    // the file or address to open
    std::string mimeType;  // whose handler is asked for
    std::string shown;     // the target as messages quote it
    bool opening = false;  // xdg-open's turn
    Helper helper;
    Completion done;
  };

  void Start(Request request);
  // True once the request is answered (done has been called).
  bool Advance(Request& request, std::chrono::steady_clock::time_point now);
  Result<Helper> Launch(const std::vector<std::string>& argv, bool readOutput);
  void GiveUp(Helper& helper, bool stop);
  std::string Tool(const char* name) const;

  std::string packageId;
  std::filesystem::path toolDir;
  std::chrono::milliseconds timeLimit;
  std::vector<Request> requests;
  std::vector<pid_t> strays;  // tools no request waits for any more, reaped once they end
};

}  // namespace ovl
