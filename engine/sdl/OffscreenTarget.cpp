#include "engine/sdl/OffscreenTarget.h"

#include <SDL.h>

#include "engine/sdl/SdlLibraries.h"
#include "engine/sdl/SdlRenderBackend.h"

namespace ovl {

namespace {

void SetError(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
}

}  // namespace

void OffscreenTarget::SurfaceFreer::operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }

void OffscreenTarget::RendererDestroyer::operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }

OffscreenTarget::OffscreenTarget(Key) {}

OffscreenTarget::~OffscreenTarget() = default;

std::unique_ptr<OffscreenTarget> OffscreenTarget::Create(int width, int height,
                                                         const std::filesystem::path& fontDir,
                                                         std::string* error) {
  if (width <= 0 || height <= 0 || width > MAX_SIZE || height > MAX_SIZE) {
    SetError(error, "offscreen target size " + std::to_string(width) + "x" + std::to_string(height) +
                        " is outside 1.." + std::to_string(MAX_SIZE));
    return nullptr;
  }

  auto target = std::make_unique<OffscreenTarget>(Key{});
  target->width = width;
  target->height = height;
  target->ttf = std::make_unique<TtfLibrary>();
  if (!target->ttf->Ok()) {
    SetError(error, target->ttf->Error());
    return nullptr;
  }

  target->surface.reset(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32));
  if (!target->surface) {
    SetError(error, WithSdlError("SDL_CreateRGBSurfaceWithFormat failed"));
    return nullptr;
  }
  target->renderer.reset(SDL_CreateSoftwareRenderer(target->surface.get()));
  if (!target->renderer) {
    SetError(error, WithSdlError("SDL_CreateSoftwareRenderer failed"));
    return nullptr;
  }
  target->backend = std::make_unique<SdlRenderBackend>(target->renderer.get(), fontDir, target->surface.get());
  return target;
}

RenderBackend& OffscreenTarget::Renderer() { return *backend; }

}  // namespace ovl
