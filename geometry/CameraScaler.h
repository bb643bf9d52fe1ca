#pragma once
// Widens the view of the orthographic cameras on screens narrower than the layout was made for
// (19 : 32), so the whole board stays visible: the visible height grows in proportion and the
// visible width stays what it is at 19 : 32. A wider screen keeps the height and shows more
// width. A desktop window fits again on every resize, always from the cameras' own sizes, so
// shrinking and growing back never compounds.

#include <vector>

#include "engine/Camera.h"
#include "engine/Component.h"

namespace ovl {

class CameraScaler : public Behaviour {
 public:
  static constexpr float LAYOUT_ASPECT = 0.59375f;  // width / height the layout was made for

  std::vector<Camera*> cameras;

  void Awake() override;            // when created: remember each camera's size, then fit
  void OnScreenResized() override;  // fit again for the new shape

  // The factor f of a screen: (width / height) / 0.59375; sizes are divided by it when f < 1.
  static float Factor(int width, int height);

 private:
  void Fit();
  std::vector<float> originalSizes;
};

}  // namespace ovl
