#include "engine/ui/Ui.h"

#include <algorithm>
#include <cmath>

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
  if (referenceWidth <= 0 || referenceHeight <= 0 || screenWidth <= 0 || screenHeight <= 0) return 1.0f;
  // The screen's short side against the layout's short side, and its long side against the
  // layout's long one. Fitting both (the smaller ratio) shrinks everything to a third on a
  // landscape window; the short side alone makes texts too large for a square one. The
  // geometric mean of the two keeps texts and controls at a comfortable size on every shape,
  // and never more than the short side allows, so a row laid out across the layout's width
  // always fits across the screen's narrow side.
  const float shortSide = static_cast<float>(std::min(screenWidth, screenHeight));
  const float longSide = static_cast<float>(std::max(screenWidth, screenHeight));
  const float shortRef = std::min(referenceWidth, referenceHeight);
  const float longRef = std::max(referenceWidth, referenceHeight);
  const float byShort = shortSide / shortRef;
  const float byLong = longSide / longRef;
  return std::min(byShort, std::sqrt(byShort * byLong));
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
