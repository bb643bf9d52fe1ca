#include "engine/sdl/QuietLibraries.h"

#include <SDL.h>

#include <cstdarg>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#endif

namespace ovl {

namespace {

void DropSdlLine(void*, int, SDL_LogPriority, const char*) {}

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
void DropAlsaLine(const char*, int, const char*, int, const char*, ...) {}
void DropWaylandLine(const char*, va_list) {}

// Opens a library SDL will open later by the same name (so both get the one copy, with its
// handler set) and hands the setter its handler. The library stays open for the process.
template <typename Handler>
void SetHandler(const char* library, const char* setter, Handler handler) {
  void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return;
  using Setter = void (*)(Handler);
  if (auto set = reinterpret_cast<Setter>(dlsym(handle, setter))) set(handler);
}
#endif

}  // namespace

void QuietSystemLibraries() {
  SDL_LogSetOutputFunction(DropSdlLine, nullptr);
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
  // snd_lib_error_set_handler returns an int, wl_log_set_handler_client nothing; neither result
  // is needed, and on this ABI a result that is not read does no harm.
  SetHandler("libasound.so.2", "snd_lib_error_set_handler", &DropAlsaLine);
  SetHandler("libwayland-client.so.0", "wl_log_set_handler_client", &DropWaylandLine);
#endif
}

}  // namespace ovl
