#pragma once
// The screen as the game sees it: its size in pixels, and the frame just rendered, read back
// (from an end-of-frame routine, after drawing). A phone's size never changes; a desktop
// window's does whenever it is resized, and every behaviour then hears OnScreenResized.

#include <optional>
#include <string>
#include <vector>

#include "engine/RenderBackend.h"
#include "engine/Result.h"

namespace ovl {

struct ScreenState {
  int width = 1080;
  int height = 1920;
};

class Screen {
 public:
  static int Width();
  static int Height();
  // False when nothing draws or the frame cannot be read.
  static bool ReadPixels(Image& out);
  // The drawing backend's JPEG encoding of a picture read from it.
  static Result<std::vector<std::uint8_t>> EncodeJpg(const Image& image, int quality);
};

}  // namespace ovl
