/*
 * Swings a ring's gap by moving its mesh's endAngle: OscilateSpace stores the target and starts a
 * routine that runs there and back until the flag drops.
 */
#include "game/RotatingCircle.h"

#include <cmath>

#include "engine/GameObject.h"
#include "engine/MathUtil.h"
#include "engine/Time.h"

namespace ovl {

void RotatingCircle::Awake() {
  TurningSector::Awake();
  // The base Awake must come first, as it finds the renderer.
  stdColor = meshRenderer != nullptr ? meshRenderer->DrawColor() : Color::White();
}

void RotatingCircle::SetStart_Angle(float value) {
  Owner().SetLocalRotationZ(value);
  m_StartAngle = value;
}

void RotatingCircle::OscilateSpace(float finalAngle) {
  isOscilatingSpace = true;
  spaceFinalAngle = finalAngle;
  StartRoutine(OscilateSpaceRoutine());
}

Routine RotatingCircle::OscilateSpaceRoutine() {
  // Read once, so every return swing aims at the same angle.
  const float a = circleMesh->endAngle;
  const float b = spaceFinalAngle;
  while (isOscilatingSpace) {
    // Out to b ...
    double t0 = Time::Now();
    while (isOscilatingSpace && std::fabs(b - circleMesh->endAngle) >= 0.05f) {
      circleMesh->endAngle = Lerp(a, b, spaceOscilationSpeed * static_cast<float>(Time::Now() - t0));
      co_await WaitNextFrame();
    }
    // This wait and the one below keep the outer loop yielding even when a and b are under 0.05
    // apart.
    co_await WaitNextFrame();
    // ... and back to a.
    t0 = Time::Now();
    while (isOscilatingSpace && std::fabs(a - circleMesh->endAngle) >= 0.05f) {
      circleMesh->endAngle = Lerp(b, a, spaceOscilationSpeed * static_cast<float>(Time::Now() - t0));
      co_await WaitNextFrame();
    }
    co_await WaitNextFrame();
  }
}

}  // namespace ovl
