#include "engine/ui/Ui.h"

#include <algorithm>

namespace ovl {

UiRect RectTransform::Layout(const UiRect& parentRect) const {
  const float ax0 = parentRect.x + anchorMin.x * parentRect.width;
  const float ay0 = parentRect.y + anchorMin.y * parentRect.height;
  const float ax1 = parentRect.x + anchorMax.x * parentRect.width;
  const float ay1 = parentRect.y + anchorMax.y * parentRect.height;
  const float w = (ax1 - ax0) + sizeDelta.x;
  const float h = (ay1 - ay0) + sizeDelta.y;
  const float px = ax0 + (ax1 - ax0) * pivot.x + anchoredPosition.x;
  const float py = ay0 + (ay1 - ay0) * pivot.y + anchoredPosition.y;
  return {px - pivot.x * w, py - pivot.y * h, w, h};
}

float Canvas::ScaleFactor(int screenWidth, int screenHeight) const {
  if (referenceWidth <= 0 || referenceHeight <= 0) return 1.0f;
  return std::min(static_cast<float>(screenWidth) / referenceWidth, static_cast<float>(screenHeight) / referenceHeight);
}

UiText::~UiText() { Release(); }

void UiText::SetText(std::string_view value) {
  if (text == value) return;
  text.assign(value);
  textureDirty = true;
}

void UiText::Release() {
  if (texture.id != 0 && textureOwner != nullptr) textureOwner->DestroyTexture(texture.id);
  texture = {};
  textureOwner = nullptr;
}

const TextTexture& UiText::Texture(RenderBackend& backend, int pixelSize) {
  if (textureDirty || pixelSize != texturePixelSize || textureOwner != &backend) {
    Release();
    texture = backend.RenderText(text, pixelSize, bold);
    textureOwner = &backend;
    texturePixelSize = pixelSize;
    textureDirty = false;
  }
  return texture;
}

}  // namespace ovl
