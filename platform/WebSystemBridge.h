#pragma once
// The system as a web page has it: a picture goes to the browser's share sheet when the browser
// can share files, and is downloaded otherwise; an address opens in a new tab, and only an
// http or https one (a browser knows nothing of fb:// or market://, so those fail and the
// caller's fallbacks run). What the page itself does is behind BrowserPage, so the bridge's own
// choices can be checked without a browser.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/SystemBridge.h"

namespace ovl {

class BrowserPage {
 public:
  virtual ~BrowserPage() = default;
  // Hands the file to the share sheet if the browser can share it, else downloads it under
  // `name`. False when neither could even start.
  virtual bool ShareFile(const std::vector<std::uint8_t>& bytes, const std::string& name, const std::string& type) = 0;
  // Opens the address in a new tab; false when the browser refused (a blocked pop-up).
  virtual bool OpenTab(const std::string& url) = 0;
};

// The page the browser build runs in (platform/BrowserPage.cpp, built only for the browser).
std::unique_ptr<BrowserPage> PageOfThisBrowser();

class WebSystemBridge : public SystemBridge {
 public:
  // The largest picture handed to the page; a screenshot is far smaller.
  static constexpr std::size_t MAX_SHARED_BYTES = 16u << 20;

  WebSystemBridge(std::string packageId, std::unique_ptr<BrowserPage> page);
  std::filesystem::path CacheDir() const override;
  std::string PackageId() const override { return packageId; }

 protected:
  BridgeResult DoSend(const SendRequest& request) override;
  BridgeResult DoView(std::string_view address) override;

 private:
  std::string packageId;
  std::unique_ptr<BrowserPage> page;
};

// The concrete type a browser wants for a shared file, from its name ("image/jpeg" for
// "screenshot.jpg"); a request's "image/*" names no type a file can have.
std::string WebFileType(const std::filesystem::path& file, const std::string& requested);

}  // namespace ovl
