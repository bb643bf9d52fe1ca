/*
 * Keeps the record of what was asked of the system, while subclasses give the answers through the
 * hooks. A send is recorded before it starts; a view only when its answer comes, since the answer
 * is part of its record.
 */
#include "platform/SystemBridge.h"

#include <cctype>

namespace ovl {

void SystemBridge::Send(const SendRequest& request, Completion done) {
  sent.push_back(request);
  StartSend(request, [done = std::move(done)](const BridgeResult& result) {
    if (done) done(result);
  });
}

void SystemBridge::View(std::string_view address, Completion done) {
  // The answer may come in a later Pump, so the callback owns a copy of the address. It also holds
  // this, so it must not run after the bridge is gone.
  StartView(address, [this, url = std::string(address), done = std::move(done)](const BridgeResult& result) {
    viewed.push_back({url, result.Ok()});
    if (done) done(result);
  });
}

BridgeResult SystemBridge::DoSend(const SendRequest&) { return Fail("this system takes no pictures"); }

BridgeResult SystemBridge::DoView(std::string_view) { return Fail("this system opens no addresses"); }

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
