#include "game/TurningSector.h"

#include "engine/GameObject.h"
#include "engine/Time.h"

namespace ovl {

void TurningSector::Awake() {
  circleMesh = Owner().GetComponent<BuildCircleMesh>();
  meshRenderer = Owner().GetComponent<MeshRenderer>();
}

void TurningSector::Update() {
  if (canRotate) Rotate();
}

void TurningSector::Rotate() {
  // Frame time, not frames: the speed does not depend on the frame rate.
  const float step = m_Angle * Time::DeltaTime();
  Owner().RotateZ(m_LeftTurn ? step : -step);
}

void TurningSector::SetStdColor(const Color& value) {
  stdColor = value;
  if (meshRenderer != nullptr) meshRenderer->OwnMaterial().SetColor("_Color", value);
}

}  // namespace ovl
