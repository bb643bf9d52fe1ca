#pragma once
// The system of a Linux desktop, through the freedesktop tools: a picture goes to the default
// application for its image type, an address to the handler of its scheme. The tools are
// started with an argument list (posix_spawn), never through a shell, so nothing in a path or
// an address is ever interpreted.

#include <sys/types.h>

#include <vector>

#include "platform/SystemBridge.h"

namespace ovl {

class DesktopSystemBridge : public SystemBridge {
 public:
  // toolDir: where xdg-mime and xdg-open are; empty looks them up on PATH.
  explicit DesktopSystemBridge(std::string packageId, std::filesystem::path toolDir = {});
  ~DesktopSystemBridge() override;
  std::filesystem::path CacheDir() const override;
  std::string PackageId() const override { return packageId; }
  // Reaps the openers that have finished.
  void Pump() override;

 protected:
  BridgeResult DoSend(const SendRequest& request) override;
  BridgeResult DoView(std::string_view address) override;

 private:
  // The default application for a MIME type ("x-scheme-handler/https", "image/jpeg"), or empty.
  BridgeResult DefaultHandler(const std::string& mimeType, std::string& handler) const;
  BridgeResult Open(const std::string& target);
  std::string Tool(const char* name) const;

  std::string packageId;
  std::filesystem::path toolDir;
  std::vector<pid_t> openers;  // started and not yet reaped
};

}  // namespace ovl
