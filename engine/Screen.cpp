#include "engine/Screen.h"

#include "engine/Engine.h"

namespace ovl {

int Screen::Width() {
  const RenderBackend* b = Engine::Current().screen;
  return b != nullptr ? b->Width() : 0;
}

int Screen::Height() {
  const RenderBackend* b = Engine::Current().screen;
  return b != nullptr ? b->Height() : 0;
}

bool Screen::ReadPixels(Image& out) {
  RenderBackend* b = Engine::Current().screen;
  return b != nullptr && b->ReadPixels(out);
}

}  // namespace ovl
