// Opens the native transport's plugin when the game first names a service, so that cpp-httplib
// and OpenSSL (four shared objects, and OpenSSL's own set-up) are loaded by that launch only.
#if !defined(__EMSCRIPTEN__)

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "engine/Log.h"
#include "platform/HttpTransport.h"
#include "platform/ScoresUrl.h"

namespace ovl {

namespace {

using MakeTransport = HttpTransport* (*)(const char* base, bool https, const HttpLimits* limits,
                                         const HttpInterfaceSizes* sizes);

#define OVALITH_STRINGIFY_INNER(x) #x
#define OVALITH_STRINGIFY(x) OVALITH_STRINGIFY_INNER(x)

// Only the folders of the program itself are searched, never one named by the environment.
MakeTransport OpenPlugin() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return nullptr;
  const std::filesystem::path dir = exe.parent_path();
  for (const std::filesystem::path& folder : {dir, dir.parent_path(), dir.parent_path() / "lib" / "ovalith"}) {
    const std::filesystem::path file = folder / HTTP_PLUGIN_FILE;
    if (!std::filesystem::is_regular_file(file, ec)) continue;
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);  // never closed: its worker threads use it
    if (handle == nullptr) {
      const char* why = dlerror();
      Log::Warning("online board: " + file.string() + " cannot be opened (" + (why != nullptr ? why : "no reason given") +
                   "); rounds wait in the queue");
      return nullptr;
    }
    auto make = reinterpret_cast<MakeTransport>(dlsym(handle, OVALITH_STRINGIFY(OVALITH_HTTP_ENTRY)));
    if (make == nullptr) Log::Warning("online board: " + file.string() + " is not this game's transport; rounds wait in the queue");
    return make;
  }
  Log::Warning(std::string("online board: no ") + HTTP_PLUGIN_FILE + " beside the program; rounds wait in the queue");
  return nullptr;
}

}  // namespace

std::unique_ptr<HttpTransport> MakeHttpTransport(const std::string& baseUrl, const HttpLimits& limits) {
  auto parsed = ParseScoresUrl(baseUrl);
  if (!parsed) return nullptr;
  static std::once_flag once;
  static MakeTransport make = nullptr;
  std::call_once(once, [] { make = OpenPlugin(); });
  if (make == nullptr) return nullptr;
  const HttpInterfaceSizes sizes;
  return std::unique_ptr<HttpTransport>(make(parsed->Base().c_str(), parsed->https, &limits, &sizes));
}

}  // namespace ovl

#endif  // !defined(__EMSCRIPTEN__)
