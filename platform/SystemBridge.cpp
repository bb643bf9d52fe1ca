#include "platform/SystemBridge.h"

#include <cctype>

namespace ovl {

BridgeResult SystemBridge::Send(const SendRequest& request) {
  sent.push_back(request);
  return DoSend(request);
}

BridgeResult SystemBridge::View(std::string_view address) {
  BridgeResult result = DoView(address);
  viewed.push_back({std::string(address), result.ok});
  return result;
}

std::string SchemeOf(std::string_view address) {
  const std::size_t colon = address.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  const std::string_view scheme = address.substr(0, colon);
  if (!std::isalpha(static_cast<unsigned char>(scheme[0]))) return {};
  std::string out;
  for (char c : scheme) {
    const auto u = static_cast<unsigned char>(c);
    if (!std::isalnum(u) && c != '+' && c != '-' && c != '.') return {};
    out.push_back(static_cast<char>(std::tolower(u)));
  }
  return out;
}

}  // namespace ovl
