/*
 * Passes frame reads and JPEG encoding on to the current engine's screen target, and reports
 * failure when there is none.
 */
#include "engine/Screen.h"

#include "engine/Engine.h"

namespace ovl {

bool Screen::ReadPixels(Image& out) {
  RenderBackend* b = Engine::Current().screenTarget;
  return b != nullptr && b->ReadPixels(out);
}

Result<std::vector<std::uint8_t>> Screen::EncodeJpg(const Image& image, int quality) {
  const RenderBackend* b = Engine::Current().screenTarget;
  if (b == nullptr) return Fail("nothing draws");
  return b->EncodeJpgImage(image, quality);
}

}  // namespace ovl
