/*
 * Turns its object about Z while canRotate is set and tints it through the renderer found in
 * Awake.
 */
#include "game/MovingCircle.h"

#include "engine/GameObject.h"
#include "engine/Time.h"

namespace ovl {

void MovingCircle::Awake() {
  circleMesh = Owner().GetComponent<BuildCircleMesh>();
  meshRenderer = Owner().GetComponent<MeshRenderer>();
}

void MovingCircle::Update() {
  if (canRotate) Rotate();
}

void MovingCircle::Rotate() {
  const float step = m_Angle * Time::DeltaTime();
  // 90 degrees per second over a 0.02 s frame gives 1.8 degrees.
  Owner().RotateZ(m_LeftTurn ? step : -step);
}

void MovingCircle::SetStdColor(const Color& value) {
  stdColor = value;
  if (meshRenderer != nullptr) meshRenderer->OwnMaterial().SetColor("_Color", value);
}

}  // namespace ovl
