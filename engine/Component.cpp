/*
 * Pairs OnEnable with OnDisable for a behaviour and hands its routines to the current engine's
 * scene, stamped with the time and frame they start in.
 */
#include "engine/Component.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"

namespace ovl {

void Behaviour::SetEnabled(bool value) {
  if (enabled == value) return;
  enabled = value;
  const bool want = IsActiveAndEnabled();
  // Enabling a behaviour whose object is inactive in the hierarchy stops here: want is still
  // false, so no OnEnable goes out.
  if (want == enabledNotified) return;
  // Recorded before the callback, so a SetEnabled made from inside it compares against the state
  // being delivered.
  enabledNotified = want;
  if (want) {
    OnEnable();
  } else {
    OnDisable();
  }
}

bool Behaviour::IsActiveAndEnabled() const { return enabled && Owner().ActiveInHierarchy(); }

RoutineHandle Behaviour::StartRoutine(Routine routine) {
  Engine& engine = Engine::Current();
  return engine.scene.Routines().Start(this, std::move(routine), engine.time.time, engine.time.frameCount,
                                       engine.InFrame());
}

RoutineHandle Behaviour::StartRoutine(Routine routine, const GameObject& target) {
  Engine& engine = Engine::Current();
  return engine.scene.Routines().Start(this, std::move(routine), engine.time.time, engine.time.frameCount,
                                       engine.InFrame(), &target);
}

void Behaviour::StopRoutine(RoutineHandle handle) { Engine::Current().scene.Routines().Stop(handle); }

void Behaviour::StopAllRoutines() { Engine::Current().scene.Routines().StopAll(this); }

}  // namespace ovl
