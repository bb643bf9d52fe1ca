#pragma once
// The system as a headless run sees it: nothing is launched, every request is only recorded,
// and the answers are those of a desktop with a web browser and nothing else: http and https
// addresses open, every other scheme has no handler; a picture goes to the browser.

#include "platform/SystemBridge.h"

namespace ovl {

class HeadlessSystemBridge : public SystemBridge {
 public:
  explicit HeadlessSystemBridge(std::string packageId) : packageId(std::move(packageId)) {}
  std::filesystem::path CacheDir() const override;
  std::string PackageId() const override { return packageId; }

 protected:
  BridgeResult DoSend(const SendRequest& request) override;
  BridgeResult DoView(std::string_view address) override;

 private:
  std::string packageId;
};

}  // namespace ovl
