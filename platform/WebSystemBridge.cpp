/*
 * Answers send and view requests through the browser page it owns, inside the call and not in a
 * later Pump. A file must be readable and within the size limit, and an address must be http or
 * https, before the page is asked. A false from the page becomes a failure with a reason, as does
 * having no page at all.
 */
#include "platform/WebSystemBridge.h"

#include <algorithm>
#include <cctype>

#include "engine/Application.h"
#include "engine/Excerpt.h"
#include "engine/Files.h"

namespace ovl {

WebSystemBridge::WebSystemBridge(std::string id, std::unique_ptr<BrowserPage> browserPage)
    : packageId(std::move(id)), page(std::move(browserPage)) {}

std::filesystem::path WebSystemBridge::CacheDir() const { return Application::TemporaryCachePath(); }

std::string WebFileType(const std::filesystem::path& file, const std::string& requested) {
  std::string extension = file.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // The extension wins even over a concrete request: "a.PNG" asked for as "image/jpeg" is
  // "image/png". The requested type counts only for other extensions, and then only without a
  // wildcard.
  if (extension == ".jpg" || extension == ".jpeg") return "image/jpeg";
  if (extension == ".png") return "image/png";
  if (!requested.empty() && requested.find('*') == std::string::npos) return requested;
  return "application/octet-stream";
}

BridgeResult WebSystemBridge::DoSend(const SendRequest& request) {
  if (!page) return Fail("no page to share from");
  const std::filesystem::path file = request.file;
  const auto contents = ReadRegularFile(file, MAX_SHARED_BYTES);
  if (!contents) return Fail("nothing to send: " + contents.Error().reason);
  // The page gets the bare file name, without its directories.
  if (!page->ShareFile(*contents, file.filename().string(), WebFileType(file, request.type))) {
    return Fail("the browser could neither share nor download " + file.filename().string());
  }
  return {};
}

BridgeResult WebSystemBridge::DoView(std::string_view address) {
  const std::string scheme = SchemeOf(address);
  if (scheme.empty()) return Fail(QuotedExcerpt(address) + " is not an address");
  if (scheme != "http" && scheme != "https") return Fail("a browser does not open " + scheme + ": addresses");
  if (!page) return Fail("no page to open " + QuotedExcerpt(address) + " from");
  if (!page->OpenTab(std::string(address))) return Fail("the browser did not open a tab (a blocked pop-up?)");
  return {};
}

}  // namespace ovl
