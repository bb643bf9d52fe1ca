#pragma once
// How the online client talks to the score service: one request at a time handed over, its
// answer delivered later, never on the frame's time. Natively a worker thread sends it; on the
// page the browser's fetch does. Either way the answer's size is capped, a redirect is refused
// (the service never redirects; a redirect elsewhere would carry the player's token away), and
// connect and read times are bounded.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace ovl {

struct HttpRequest {
  std::string method;       // "GET", "POST", "PUT"
  std::string target;       // path and query, "/v1/boards/B?span=day&limit=10"
  std::string body;
  std::string contentType;  // of the body, empty without one
  std::string bearer;       // the player's token, empty for none; never logged
};

struct HttpAnswer {
  // The HTTP status; 0 when no answer came: unreachable, timed out, a redirect, a body over
  // the cap, a broken connection. `failure` then says which, in one line.
  int status = 0;
  std::string body;
  std::string failure;
  int retryAfterSeconds = -1;  // the answer's Retry-After, -1 without one
  bool repeat = false;         // X-Ovalith-Repeat: true (a round sent before)
  // The thread the request was sent and its answer read on (a worker's natively): never the
  // frame's, which a test checks.
  std::thread::id sentOn;
};

struct HttpLimits {
  std::chrono::milliseconds connect{3000};
  std::chrono::milliseconds read{5000};
  std::size_t maxAnswerBytes = 1u << 20;
};

class HttpTransport {
 public:
  using Done = std::function<void(HttpAnswer answer)>;
  virtual ~HttpTransport() = default;
  // Starts `request`; `done` runs exactly once, on whatever thread the answer arrives on (the
  // worker's natively; on the page, the browser's event loop between two frames). Requests are
  // sent in the order given.
  virtual void Send(HttpRequest request, Done done) = 0;
  // On quitting: gives the requests in flight up to `limit` to finish; what has not finished
  // by then is dropped (its `done` runs with status 0).
  virtual void Finish(std::chrono::milliseconds limit) = 0;
};

// What the game and the native transport's plugin must agree on: a plugin left from another
// build whose structures differ in size is refused rather than used.
struct HttpInterfaceSizes {
  std::size_t request = sizeof(HttpRequest);
  std::size_t answer = sizeof(HttpAnswer);
  std::size_t limits = sizeof(HttpLimits);
  std::size_t transport = sizeof(HttpTransport);
  bool operator==(const HttpInterfaceSizes&) const = default;
};

// The native plugin's entry point, and its file beside the program (the build tree), one folder
// up (the tests and benchmarks of the build tree) or in ../lib/ovalith (an install).
#define OVALITH_HTTP_ENTRY ovalith_http_transport_v1
inline constexpr const char* HTTP_PLUGIN_FILE = "ovalith-http.so";

// This build's transport for the service at `baseUrl` ("https://scores.example.org",
// "http://127.0.0.1:8080"; checked before, see ParseScoresUrl).
// Natively the plugin is opened the first time (never closed); without it, or with a plugin
// that does not fit, there is no transport (null) and the game plays on its own.
std::unique_ptr<HttpTransport> MakeHttpTransport(const std::string& baseUrl, const HttpLimits& limits);

}  // namespace ovl
