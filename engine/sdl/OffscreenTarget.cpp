/*
 * Builds a target that draws into memory, in a fixed order: font library, pixel memory, an SDL
 * surface over those pixels, a software renderer on the surface, and last the backend that draws
 * through it. Create stores each part in the target as soon as it is made, so an early return
 * releases what exists so far through the members' destructors.
 */
#include "engine/sdl/OffscreenTarget.h"

#include <SDL.h>

#if !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#endif

#include <cstdint>

#include "engine/sdl/SdlLibraries.h"
#include "engine/sdl/SdlRenderBackend.h"

namespace ovl {

namespace {

void SetError(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
}

// The rounding masks below work only because this is a power of two.
constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;

}  // namespace

OffscreenTarget::PixelMemory::PixelMemory(std::size_t bytes) {
#if !defined(__EMSCRIPTEN__)
  // Whole huge pages, and one more, so the pixels can start on a 2 MiB boundary and their last
  // part, too, lies in a huge page of its own rather than in some hundreds of small ones.
  const std::size_t whole = (bytes + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
  // A 1920x1080 frame needs 8294400 bytes, which rounds up to four huge pages; five are mapped,
  // since aligning the start can skip almost one.
  const std::size_t length = whole + HUGE_PAGE;
  void* at = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // Pixels() then stays null, which Create answers by letting SDL allocate the surface's memory.
  if (at == MAP_FAILED) return;
  mapped = at;
  mappedBytes = length;
  const auto start = reinterpret_cast<std::uintptr_t>(at);
  const std::uintptr_t aligned = (start + HUGE_PAGE - 1) & ~(static_cast<std::uintptr_t>(HUGE_PAGE) - 1);
  pixels = reinterpret_cast<void*>(aligned);
#if defined(MADV_HUGEPAGE)
  // Only a hint: without huge pages the memory is the same, in small pages.
  madvise(pixels, whole, MADV_HUGEPAGE);
#endif
#else
  (void)bytes;
#endif
}

OffscreenTarget::PixelMemory::~PixelMemory() {
#if !defined(__EMSCRIPTEN__)
  // Unmaps the address and length mmap gave, not the aligned pointer inside them.
  if (mapped != nullptr) munmap(mapped, mappedBytes);
#endif
}

void OffscreenTarget::SurfaceFreer::operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }

void OffscreenTarget::RendererDestroyer::operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }

OffscreenTarget::OffscreenTarget(Key) {}

OffscreenTarget::~OffscreenTarget() = default;

std::unique_ptr<OffscreenTarget> OffscreenTarget::Create(int width, int height,
                                                         const std::filesystem::path& fontDir,
                                                         std::string* error) {
  // The upper bound also keeps the pitch within 65536 bytes and the whole frame within 1 GiB.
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

  const int pitch = width * 4;
  target->pixels = std::make_unique<PixelMemory>(static_cast<std::size_t>(pitch) * static_cast<std::size_t>(height));
  if (target->pixels->Pixels() != nullptr) {
    // The surface only borrows these pixels and SDL_FreeSurface leaves them alone, so PixelMemory
    // has to outlive it.
    target->surface.reset(SDL_CreateRGBSurfaceWithFormatFrom(target->pixels->Pixels(), width, height, 32, pitch,
                                                             SDL_PIXELFORMAT_RGBA32));
  } else {
    target->surface.reset(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32));
  }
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
