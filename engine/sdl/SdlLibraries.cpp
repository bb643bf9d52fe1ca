/*
 * Starts SDL_ttf and SDL_image for their first user and quits them after their last. Each guard
 * counts itself only once its library is ready, and one that failed leaves the count alone when
 * destroyed. One mutex covers both counts together with the init and quit calls they trigger.
 */
#include "engine/sdl/SdlLibraries.h"

#include <mutex>

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include "engine/sdl/LazyLibraries.h"

namespace ovl {

namespace {

// Screenshots may be saved off the main thread, so the counts are guarded.
std::mutex& LibraryMutex() {
  static std::mutex mutex;
  return mutex;
}

int ttfUsers = 0;
int imageUsers = 0;

constexpr int IMAGE_FLAGS = IMG_INIT_PNG | IMG_INIT_JPG;

}  // namespace

std::string WithSdlError(std::string_view what) {
  std::string message(what);
  message += ": ";
  const char* reason = SDL_GetError();
  message += (reason != nullptr && *reason != '\0') ? reason : "unknown SDL error";
  return message;
}

TtfLibrary::TtfLibrary() {
  const std::lock_guard lock(LibraryMutex());
  // A failed start leaves the count at zero, so the next guard tries again.
  if (ttfUsers == 0 && TTF_Init() != 0) {
    error = WithSdlError("TTF_Init failed");
    return;
  }
  ++ttfUsers;
  ok = true;
}

TtfLibrary::~TtfLibrary() {
  if (!ok) return;
  const std::lock_guard lock(LibraryMutex());
  if (--ttfUsers == 0) TTF_Quit();
}

ImageLibrary::ImageLibrary() {
  const std::lock_guard lock(LibraryMutex());
  api = LoadImageApi(&error);
  if (api == nullptr) return;
  if (imageUsers == 0) {
    const int loaded = api->Init(IMAGE_FLAGS);
    // IMG_Init returns the codecs it has ready as bits, so PNG without JPG fails this test.
    if ((loaded & IMAGE_FLAGS) != IMAGE_FLAGS) {
      error = WithSdlError("IMG_Init could not load the PNG and JPG codecs");
      // Whatever did load is released again; a half-loaded library is not kept around.
      api->Quit();
      return;
    }
  }
  ++imageUsers;
  ok = true;
}

ImageLibrary::~ImageLibrary() {
  if (!ok) return;
  const std::lock_guard lock(LibraryMutex());
  if (--imageUsers == 0) api->Quit();
}

}  // namespace ovl
