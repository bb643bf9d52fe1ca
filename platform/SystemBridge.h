#pragma once
// The calls that sharing and links make of the operating system: where the cache is, what the
// package is called, "send this picture to whoever takes images" and "view this address".
// Every request is recorded here, whichever system answers it, so a run can be looked back on.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Result.h"

namespace ovl {

// A send request: one file as the stream, its type, and the file provider's authority.
struct SendRequest {
  std::string file;
  std::string type;
  std::string authority;
};

// A request's answer: done, or why not.
using BridgeResult = Status;

struct ViewedAddress {
  std::string url;
  bool ok = false;
};

class SystemBridge {
 public:
  // Receives a request's answer on the main thread: inside the call when the system answers at
  // once, else from a later Pump().
  using Completion = std::function<void(const BridgeResult&)>;

  virtual ~SystemBridge() = default;

  virtual std::filesystem::path CacheDir() const = 0;
  virtual std::string PackageId() const = 0;

  void Send(const SendRequest& request, Completion done = {});
  // Fails when nothing on the system handles the address's scheme.
  void View(std::string_view address, Completion done = {});

  // Children and answers that arrive later; called once a frame, and never waits.
  virtual void Pump() {}

  const std::vector<SendRequest>& SentRequests() const { return sent; }
  // Each address with its answer, once the answer has come.
  const std::vector<ViewedAddress>& ViewedAddresses() const { return viewed; }

 protected:
  // A system answers a request either at once (DoSend, DoView) or later (StartSend, StartView,
  // whose default asks the first two).
  virtual BridgeResult DoSend(const SendRequest& request);
  virtual BridgeResult DoView(std::string_view address);
  virtual void StartSend(const SendRequest& request, Completion done) { done(DoSend(request)); }
  virtual void StartView(std::string_view address, Completion done) { done(DoView(address)); }

 private:
  std::vector<SendRequest> sent;
  std::vector<ViewedAddress> viewed;
};

// "fb" of "fb://page/1"; empty when the address has no valid scheme.
std::string SchemeOf(std::string_view address);

}  // namespace ovl
