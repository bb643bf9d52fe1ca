#include "engine/Screen.h"

#include "engine/Engine.h"

namespace ovl {

bool Screen::ReadPixels(Image& out) {
  RenderBackend* b = Engine::Current().screenTarget;
  return b != nullptr && b->ReadPixels(out);
}

std::optional<std::vector<std::uint8_t>> Screen::EncodeJpg(const Image& image, int quality, std::string* error) {
  const RenderBackend* b = Engine::Current().screenTarget;
  if (b == nullptr) {
    if (error != nullptr) *error = "nothing draws";
    return std::nullopt;
  }
  return b->EncodeJpgImage(image, quality, error);
}

}  // namespace ovl
