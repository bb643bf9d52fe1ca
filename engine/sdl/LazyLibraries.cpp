#include "engine/sdl/LazyLibraries.h"

#include <mutex>
#include <optional>

#if defined(__EMSCRIPTEN__) || defined(OVALITH_LINKED_SDL_LIBS)

namespace ovl {

// The browser build links both libraries into its WebAssembly, and a sanitizer build links them
// too (LeakSanitizer cannot stop the world once they are opened at run time): nothing to open.
const ImageApi* LoadImageApi(std::string*) {
  static const ImageApi api{&IMG_Init, &IMG_Quit, &IMG_SavePNG_RW, &IMG_SaveJPG_RW};
  return &api;
}

const MixerApi* LoadMixerApi(std::string*) {
  static const MixerApi api{&Mix_OpenAudio,    &Mix_CloseAudio,       &Mix_QuerySpec,  &Mix_AllocateChannels,
                            &Mix_LoadWAV_RW,   &Mix_FreeChunk,        &Mix_PlayChannelTimed, &Mix_HaltChannel,
                            &Mix_Volume,       &Mix_Playing};
  return &api;
}

}  // namespace ovl

#else

#include <dlfcn.h>

namespace ovl {

namespace {

// Opens the library and resolves each named function into its slot; false with the reason on
// the first that is missing.
class Resolver {
 public:
  explicit Resolver(const char* soname) : name(soname), handle(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {
    if (handle == nullptr) Fail(dlerror());
  }
  template <typename F>
  void operator()(F& slot, const char* symbol) {
    if (handle == nullptr || !error.empty()) return;
    void* found = dlsym(handle, symbol);
    if (found == nullptr) {
      Fail(std::string("no ") + symbol + " in it");
      return;
    }
    slot = reinterpret_cast<F>(found);
  }
  bool Ok() const { return handle != nullptr && error.empty(); }
  const std::string& Error() const { return error; }

 private:
  void Fail(const char* reason) { Fail(std::string(reason != nullptr ? reason : "unknown reason")); }
  void Fail(const std::string& reason) {
    if (error.empty()) error = std::string("cannot load ") + name + ": " + reason;
  }

  const char* name;
  void* handle;  // never closed: the functions are used until the process ends
  std::string error;
};

template <typename Api>
struct Loaded {
  std::once_flag once;
  std::optional<Api> api;
  std::string error;
};

template <typename Api, typename Fill>
const Api* Load(Loaded<Api>& loaded, const char* soname, Fill fill, std::string* error) {
  std::call_once(loaded.once, [&] {
    Resolver resolve(soname);
    Api api;
    fill(resolve, api);
    if (resolve.Ok()) {
      loaded.api = api;
    } else {
      loaded.error = resolve.Error();
    }
  });
  if (!loaded.api && error != nullptr) *error = loaded.error;
  return loaded.api ? &*loaded.api : nullptr;
}

}  // namespace

const ImageApi* LoadImageApi(std::string* error) {
  static Loaded<ImageApi> loaded;
  return Load(loaded, "libSDL2_image-2.0.so.0", [](Resolver& r, ImageApi& a) {
    r(a.Init, "IMG_Init");
    r(a.Quit, "IMG_Quit");
    r(a.SavePNG_RW, "IMG_SavePNG_RW");
    r(a.SaveJPG_RW, "IMG_SaveJPG_RW");
  }, error);
}

const MixerApi* LoadMixerApi(std::string* error) {
  static Loaded<MixerApi> loaded;
  return Load(loaded, "libSDL2_mixer-2.0.so.0", [](Resolver& r, MixerApi& a) {
    r(a.OpenAudio, "Mix_OpenAudio");
    r(a.CloseAudio, "Mix_CloseAudio");
    r(a.QuerySpec, "Mix_QuerySpec");
    r(a.AllocateChannels, "Mix_AllocateChannels");
    r(a.LoadWAV_RW, "Mix_LoadWAV_RW");
    r(a.FreeChunk, "Mix_FreeChunk");
    r(a.PlayChannelTimed, "Mix_PlayChannelTimed");
    r(a.HaltChannel, "Mix_HaltChannel");
    r(a.Volume, "Mix_Volume");
    r(a.Playing, "Mix_Playing");
  }, error);
}

}  // namespace ovl

#endif
