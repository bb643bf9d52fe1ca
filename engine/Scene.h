#pragma once
// The scene: owns every object, keeps behaviours in creation order and runs their callbacks.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Routine.h"

namespace ovl {

class Scene {
 public:
  Scene() = default;
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
  ~Scene();

  GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
  // Destroys the object and its children at the end of the current behaviour pass.
  void Destroy(GameObject& object);

  template <typename T>
  T* FindObjectOfType() const {
    for (const auto& o : objects) {
      if (!o || IsPendingDestroy(o.get())) continue;
      if (T* t = o->GetComponent<T>()) return t;
    }
    return nullptr;
  }
  GameObject* Find(std::string_view name) const;
  const std::vector<std::unique_ptr<GameObject>>& Objects() const { return objects; }
  std::uint64_t NextCreationIndex() { return nextCreationIndex++; }

  // First-frame calls for behaviours new since the last frame, then every active behaviour's
  // per-frame step, in creation order.
  void RunBehaviours(std::uint64_t frame);
  // The two halves of that pass, for a frame that hands out UI pointer events in between: the
  // first-frame calls come before the pointer, so a screen that a Start opens is there for a
  // press in the very same frame. Behaviours added from here on start on the next frame.
  void RunStartCalls(std::uint64_t frame);
  void RunUpdates(std::uint64_t frame);

  // Tells every behaviour, in creation order, that the screen changed size.
  void NotifyScreenResized();

  RoutineScheduler& Routines() { return routines; }
  const RoutineScheduler& Routines() const { return routines; }

  // Registration, used by GameObject when a behaviour is added or destroyed.
  void Register(Behaviour& behaviour, std::uint64_t frame);
  void Unregister(Behaviour& behaviour);

 private:
  bool IsPendingDestroy(const GameObject* o) const;
  void FlushDestroyed();

  std::vector<std::unique_ptr<GameObject>> objects;
  std::vector<Behaviour*> behaviours;  // creation order; null where one was removed
  std::vector<GameObject*> pendingDestroy;
  RoutineScheduler routines;
  std::uint64_t nextCreationIndex = 1;
  bool inPass = false;
  std::size_t passCount = 0;  // behaviours that take part in the running pass
};

}  // namespace ovl
