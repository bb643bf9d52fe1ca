#pragma once
// Templates and the object pool that spawns and despawns their copies.
// A template (Prefab) is the recipe of an object: a name and a function that builds a fresh copy
// with its components and their settings. Rings, the arc and cut pieces are copies taken from
// the pool and returned to it, never created or destroyed in play. A copy going back to the
// pool takes the routines that animate it with it, so no old animation touches the next user.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Singleton.h"

namespace ovl {

struct Prefab {
  std::string name;
  std::function<void(GameObject&)> build;  // adds the components to a new, empty object
};

// Names one spawned copy for as long as it stays out of the pool. The same object handed out again
// is another copy: a handle kept from before reads null.
struct PooledHandle {
  GameObject* object = nullptr;
  std::uint64_t generation = 0;

  // The copy, or null once it has gone back to the pool (or the pool is gone).
  GameObject* Get() const;
  explicit operator bool() const { return Get() != nullptr; }
};

// A component of a spawned copy, held across frames through the copy's handle: it reads null once
// the copy has gone back to the pool, or has been handed out again to someone else, where a bare
// pointer would go on naming whatever the object has become.
template <class T>
class Pooled {
 public:
  Pooled() = default;
  Pooled(T& component, PooledHandle copy) : component(&component), handle(copy) {}

  // The component while its copy is the one this names; null after.
  T* Get() const { return handle.Get() != nullptr ? component : nullptr; }
  T* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  // Whether this names that component, current or not: to find an entry in a list, never to use it.
  bool Names(const T* other) const { return component != nullptr && component == other; }

 private:
  T* component = nullptr;
  PooledHandle handle;
};

class ObjectPool : public Singleton<ObjectPool> {
 public:
  static std::string_view TypeName() { return "ObjectPool"; }

  // An active copy at the world origin with no rotation (about any axis) and no parent; a free copy of the same
  // template is reused when there is one.
  GameObject& Spawn(const Prefab& prefab);
  // Deactivates the copy at once, stops every routine that targets it, and frees it for reuse. A
  // copy the pool did not make is ignored.
  void Despawn(GameObject& copy);
  void Despawn(const Component* component) {
    if (component != nullptr) Despawn(component->Owner());
  }
  bool IsSpawned(const GameObject& copy) const;
  // A handle to the copy as it is now; an empty one for anything not out of the pool.
  PooledHandle HandleOf(GameObject& copy) const;
  bool IsCurrent(const PooledHandle& handle) const;
  // A component of a copy out of the pool, held through the copy's handle.
  template <class T>
  Pooled<T> Hold(T& component) const {
    return {component, HandleOf(component.Owner())};
  }

  struct Stats {
    std::string prefab;
    int copies = 0;
    int inUse = 0;
  };
  std::vector<Stats> GetStats() const;

 private:
  struct Entry {
    const Prefab* prefab;
    GameObject* object;
    bool inUse;
    std::uint64_t generation;  // counts the times the object was handed out
  };
  std::vector<Entry> entries;
  std::vector<std::string> prefabOrder;  // first-seen order, for stable reports
};

// Makes a fresh copy of a template in the current scene (what the pool does on a miss).
GameObject& Instantiate(const Prefab& prefab);

// The template itself, to read its settings: one inactive copy per template and run, never
// drawn, never updated, never handed out.
GameObject& TemplateOf(const Prefab& prefab);

// A small self-contained pool of inactive copies: fill, then hand out the first inactive one.
class NewObjectPoolerScript {
 public:
  NewObjectPoolerScript(const Prefab& pooledObject, int pooledAmount, bool addNew, bool populate);
  void populatePooler();
  GameObject* GetPooledObject();
  void ClearPooledObject();
  int PooledAmount() const { return pooledAmount; }
  void SetPooledAmount(int value) { pooledAmount = value; }
  const std::vector<GameObject*>& PooledObjects() const { return pooledObjects; }

 private:
  GameObject* addObject();
  std::vector<GameObject*> pooledObjects;
  int pooledAmount;
  bool addNew;
  const Prefab* pooledObject;
};

}  // namespace ovl
