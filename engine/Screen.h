#pragma once
// The screen as the game sees it: its size in pixels and the frame just rendered, read back
// (from an end-of-frame routine, after drawing).

#include "engine/RenderBackend.h"

namespace ovl {

class Screen {
 public:
  // 0 when nothing draws.
  static int Width();
  static int Height();
  // False when nothing draws or the frame cannot be read.
  static bool ReadPixels(Image& out);
};

}  // namespace ovl
