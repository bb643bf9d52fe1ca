#include "engine/Screen.h"

#include "engine/Engine.h"

namespace ovl {

bool Screen::ReadPixels(Image& out) {
  RenderBackend* b = Engine::Current().screenTarget;
  return b != nullptr && b->ReadPixels(out);
}

}  // namespace ovl
