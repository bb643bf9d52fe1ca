#pragma once
// A frame drawn into memory by SDL's software renderer: no window, no display, no video
// subsystem. The headless runner, tests and screenshot tools draw through it.

#include <filesystem>
#include <memory>
#include <string>

#include "engine/RenderBackend.h"

struct SDL_Surface;
struct SDL_Renderer;

namespace ovl {

class SdlRenderBackend;
class TtfLibrary;

class OffscreenTarget {
  struct Key {
    explicit Key() = default;
  };

 public:
  static constexpr int MAX_SIZE = 16384;

  // Null with *error set (when error is not null) if the size is out of 1..MAX_SIZE or SDL
  // cannot make the surface or renderer. fontDir holds DejaVuSans.ttf and DejaVuSans-Bold.ttf.
  static std::unique_ptr<OffscreenTarget> Create(int width, int height, const std::filesystem::path& fontDir,
                                                 std::string* error);

  explicit OffscreenTarget(Key);
  ~OffscreenTarget();
  OffscreenTarget(const OffscreenTarget&) = delete;
  OffscreenTarget& operator=(const OffscreenTarget&) = delete;

  RenderBackend& Renderer();
  int Width() const { return width; }
  int Height() const { return height; }

 private:
  struct SurfaceFreer {
    void operator()(SDL_Surface* surface) const;
  };
  struct RendererDestroyer {
    void operator()(SDL_Renderer* renderer) const;
  };
  // The surface's pixels, mapped whole from the system: zero already (SDL's own surface clears
  // its memory once more) and, where the system offers it, in 2 MiB pages, so the first frame
  // takes a handful of page faults for them instead of one every 4 KiB.
  class PixelMemory {
   public:
    PixelMemory() = default;
    explicit PixelMemory(std::size_t bytes);
    ~PixelMemory();
    PixelMemory(const PixelMemory&) = delete;
    PixelMemory& operator=(const PixelMemory&) = delete;
    void* Pixels() const { return pixels; }

   private:
    void* mapped = nullptr;
    std::size_t mappedBytes = 0;
    void* pixels = nullptr;
  };

  // Reverse order of release: the backend (textures, fonts) before the renderer before the surface.
  std::unique_ptr<TtfLibrary> ttf;
  std::unique_ptr<PixelMemory> pixels;
  std::unique_ptr<SDL_Surface, SurfaceFreer> surface;
  std::unique_ptr<SDL_Renderer, RendererDestroyer> renderer;
  std::unique_ptr<SdlRenderBackend> backend;
  int width = 0;
  int height = 0;
};

}  // namespace ovl
