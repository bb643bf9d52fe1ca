/*
 * Turns its object about Z by frame time while canRotate is set, except in a frame that
 * HoldTurnThisFrame has marked.
 */
#include "game/TurningSector.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Time.h"

namespace ovl {

void TurningSector::Awake() {
  circleMesh = Owner().GetComponent<BuildCircleMesh>();
  meshRenderer = Owner().GetComponent<MeshRenderer>();
}

void TurningSector::HoldTurnThisFrame() {
  const Engine* engine = Engine::CurrentOrNull();
  // Outside a running frame nothing is held, and an earlier hold is dropped.
  holdTurn = engine != nullptr && engine->InFrame();
  heldFrame = holdTurn ? engine->time.frameCount : 0;
}

void TurningSector::Update() {
  // The hold lapses by itself once the frame count moves on.
  if (holdTurn && heldFrame == Time::FrameCount()) return;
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
