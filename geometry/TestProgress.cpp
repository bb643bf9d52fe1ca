/*
 * Advances the progress even without a circle, then writes the ring's angles.
 */
#include "geometry/TestProgress.h"

#include "engine/Time.h"
#include "geometry/BuildCircleMesh.h"

namespace ovl {

void TestProgress::Update() {
  prog += Time::DeltaTime() * 30.0f;
  if (prog > 380.0f) prog = 0.0f;
  if (circle == nullptr) return;
  if (startAngleInsteadOfEndAngle) {
    circle->startAngle = prog;
  } else if (bothAngles) {
    // Progress 90 draws 90 to 270, 180 leaves nothing, and 300 draws 60 to 300.
    const float v = prog > 180.0f ? 360.0f - prog : prog;
    circle->startAngle = v;
    circle->endAngle = 360.0f - v;
  } else {
    circle->endAngle = prog;
  }
}

}  // namespace ovl
