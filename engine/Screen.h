#pragma once
// The size of the screen the game draws on, in pixels. A phone's never changes; a desktop
// window's does whenever it is resized, and every behaviour then hears OnScreenResized.

namespace ovl {

struct ScreenState {
  int width = 1080;
  int height = 1920;
};

class Screen {
 public:
  static int Width();
  static int Height();
};

}  // namespace ovl
