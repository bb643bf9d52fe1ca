/*
 * Records the cameras' sizes once in Awake, then derives each fit from that record and the current
 * screen shape.
 */
#include "geometry/CameraScaler.h"

#include "engine/Screen.h"

namespace ovl {

float CameraScaler::Factor(int width, int height) {
  if (height <= 0) return 1.0f;
  return (static_cast<float>(width) / static_cast<float>(height)) / LAYOUT_ASPECT;
}

void CameraScaler::Awake() {
  originalSizes.clear();
  // A null camera still takes a slot, so both lists keep the same indices.
  for (const Camera* camera : cameras) originalSizes.push_back(camera != nullptr ? camera->orthographicSize : 0.0f);
  Fit();
}

void CameraScaler::OnScreenResized() { Fit(); }

void CameraScaler::Fit() {
  const float f = Factor(Screen::Width(), Screen::Height());
  for (std::size_t i = 0; i < cameras.size() && i < originalSizes.size(); ++i) {
    if (cameras[i] == nullptr) continue;
    // At 500 x 1000, f is 0.5 / 0.59375 = 0.842, and a size of 10 becomes 11.875.
    cameras[i]->orthographicSize = f < 1.0f ? originalSizes[i] / f : originalSizes[i];
  }
}

}  // namespace ovl
