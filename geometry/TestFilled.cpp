#include "geometry/TestFilled.h"

#include <cmath>

#include "engine/Time.h"
#include "geometry/BuildFilledCircleMesh.h"

namespace ovl {

void TestFilled::Start() {
  if (circle == nullptr) return;
  rememberRadius = circle->radius;
  rememberElements = circle->elements;
}

void TestFilled::Update() {
  if (circle == nullptr) return;
  const float s = std::fabs(std::sin(static_cast<float>(Time::Now()) * 0.5f));
  if (animateElements) {
    // Never below a triangle, so the disc has nothing to warn about.
    const int e = static_cast<int>(static_cast<float>(rememberElements) * s);
    circle->elements = e <= 2 ? 3 : e;
  } else {
    circle->radius = rememberRadius * s;
  }
}

}  // namespace ovl
