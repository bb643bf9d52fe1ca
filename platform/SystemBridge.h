#pragma once
// The calls that sharing and links make of the operating system: where the cache is, what the
// package is called, "send this picture to whoever takes images" and "view this address".
// Every request is recorded here, whichever system answers it, so a run can be looked back on.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ovl {

// A send request: one file as the stream, its type, and the file provider's authority.
struct SendRequest {
  std::string file;
  std::string type;
  std::string authority;
};

struct BridgeResult {
  bool ok = false;
  std::string message;  // why not, when !ok
};

struct ViewedAddress {
  std::string url;
  bool ok = false;
};

class SystemBridge {
 public:
  virtual ~SystemBridge() = default;

  virtual std::filesystem::path CacheDir() const = 0;
  virtual std::string PackageId() const = 0;

  BridgeResult Send(const SendRequest& request);
  // Fails when nothing on the system handles the address's scheme.
  BridgeResult View(std::string_view address);

  // Children and answers that arrive later.
  virtual void Pump() {}

  const std::vector<SendRequest>& SentRequests() const { return sent; }
  const std::vector<ViewedAddress>& ViewedAddresses() const { return viewed; }

 protected:
  virtual BridgeResult DoSend(const SendRequest& request) = 0;
  virtual BridgeResult DoView(std::string_view address) = 0;

 private:
  std::vector<SendRequest> sent;
  std::vector<ViewedAddress> viewed;
};

// "fb" of "fb://page/1"; empty when the address has no valid scheme.
std::string SchemeOf(std::string_view address);

}  // namespace ovl
