#pragma once
// Components live on scene objects; behaviours are the components the frame loop drives.

#include <cstdint>

#include "engine/Routine.h"

namespace ovl {

class GameObject;

class Component {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  GameObject& Owner() const { return *owner; }

  // Called once, right after the component has been added to its object.
  virtual void Awake() {}
  virtual void OnDestroy() {}

 private:
  friend class GameObject;
  GameObject* owner = nullptr;
};

// A behaviour: enabled flag, per-frame callbacks and the routines it owns.
// Callbacks run in creation order within a frame; one created during a frame starts on the next.
class Behaviour : public Component {
 public:
  bool Enabled() const { return enabled; }
  void SetEnabled(bool value);
  // Enabled and its object active in the hierarchy.
  bool IsActiveAndEnabled() const;

  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void Start() {}
  virtual void Update() {}
  // The screen changed size (a desktop window was resized). Heard by every behaviour, active or
  // not, so that something hidden still fits when it shows again.
  virtual void OnScreenResized() {}

  RoutineHandle StartRoutine(Routine routine);
  // A routine that animates `target`: it stops when the target goes back to its pool.
  RoutineHandle StartRoutine(Routine routine, const GameObject& target);
  void StopRoutine(RoutineHandle handle);
  void StopAllRoutines();

  std::uint64_t CreationIndex() const { return creationIndex; }

 private:
  friend class Scene;
  friend class GameObject;
  bool enabled = true;
  bool started = false;
  bool enabledNotified = false;  // OnEnable delivered and not yet matched by OnDisable
  std::uint64_t creationIndex = 0;
  std::uint64_t createdFrame = 0;
};

}  // namespace ovl
