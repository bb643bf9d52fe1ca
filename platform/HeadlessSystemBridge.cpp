/*
 * Answers each request from its own content: a send needs an existing regular file, a view a web
 * scheme.
 */
#include "platform/HeadlessSystemBridge.h"

#include "engine/Application.h"
#include "engine/Excerpt.h"

namespace ovl {

std::filesystem::path HeadlessSystemBridge::CacheDir() const { return Application::TemporaryCachePath(); }

BridgeResult HeadlessSystemBridge::DoSend(const SendRequest& request) {
  std::error_code ec;
  // Passing ec keeps this from throwing: a folder, or a path that cannot be examined, fails like a
  // missing file.
  if (!std::filesystem::is_regular_file(request.file, ec)) return Fail("no file to send at " + PrintablePath(request.file));
  return {};
}

BridgeResult HeadlessSystemBridge::DoView(std::string_view address) {
  const std::string scheme = SchemeOf(address);
  if (scheme == "http" || scheme == "https") return {};
  // Comes before the last return, whose message would otherwise name an empty scheme.
  if (scheme.empty()) return Fail(QuotedExcerpt(address) + " is not an address");
  return Fail("no application handles " + scheme + ": addresses");
}

}  // namespace ovl
