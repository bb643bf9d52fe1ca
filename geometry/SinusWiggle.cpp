/*
 * Works the angle out afresh from game time, so no error builds up; clearing animate leaves the
 * last rotation standing.
 */
#include "geometry/SinusWiggle.h"

#include <cmath>

#include "engine/GameObject.h"
#include "engine/Time.h"

namespace ovl {

float SinusWiggle::AngleAt(double now) const {
  return static_cast<float>(std::sin(now * static_cast<double>(timeFactor))) * multiplier;
}

void SinusWiggle::Update() {
  if (!animate) return;
  Owner().SetWorldRotation(RotationFromEuler({0.0f, AngleAt(Time::Now()), 0.0f}));
}

}  // namespace ovl
