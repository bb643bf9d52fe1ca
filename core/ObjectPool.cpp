/*
 * Hands out copies of prefabs and takes them back for reuse. Spawn looks through a flat list of
 * entries and builds a new copy through Instantiate when none is free; Despawn marks the entry
 * free but leaves it in the list. A generation number in each entry, copied into handles by
 * HandleOf and compared by IsCurrent, tells a live handle from a stale one. The second pool at the
 * end keeps no such record and judges a copy free by its active state.
 */
#include "core/ObjectPool.h"

#include <algorithm>

namespace ovl {

GameObject& Instantiate(const Prefab& prefab) {
  GameObject& object = Engine::Current().scene.CreateObject(prefab.name);
  if (prefab.build) prefab.build(object);
  return object;
}

GameObject& TemplateOf(const Prefab& prefab) {
  Scene& scene = Engine::Current().scene;
  const std::string name = prefab.name + " (template)";
  if (GameObject* existing = scene.Find(name)) return *existing;
  GameObject& object = scene.CreateObject(name);
  object.SetActive(false);
  if (prefab.build) prefab.build(object);
  return object;
}

GameObject& ObjectPool::Spawn(const Prefab& prefab) {
  if (std::find(prefabOrder.begin(), prefabOrder.end(), prefab.name) == prefabOrder.end())
    prefabOrder.push_back(prefab.name);
  GameObject* copy = nullptr;
  for (Entry& e : entries) {
    // Matched by the prefab's address, not its name, so a Prefab must outlive the pool's entries
    // and stay where it is.
    if (e.inUse || e.prefab != &prefab) continue;
    e.inUse = true;
    // A first hand-out has generation 1 and the next 2, so a handle still holding 1 fails
    // IsCurrent although the object is the same.
    ++e.generation;
    copy = e.object;
    break;
  }
  if (copy == nullptr) {
    copy = &Instantiate(prefab);
    entries.push_back({&prefab, copy, true, 1});
  }
  // New or reused, every copy comes out the same way: active, at the origin, unrotated, alone.
  copy->SetParent(nullptr, false);
  copy->SetLocalPosition(glm::vec3(0.0f));
  copy->SetLocalEulerAngles(glm::vec3(0.0f));
  copy->SetActive(true);
  return *copy;
}

void ObjectPool::Despawn(GameObject& copy) {
  for (Entry& e : entries) {
    if (e.object != &copy) continue;
    e.inUse = false;
    copy.SetActive(false);
    Engine::Current().scene.Routines().StopTargeting(&copy);
    return;
  }
}

bool ObjectPool::IsSpawned(const GameObject& copy) const {
  return std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.object == &copy && e.inUse; });
}

PooledHandle ObjectPool::HandleOf(GameObject& copy) const {
  for (const Entry& e : entries) {
    if (e.object == &copy && e.inUse) return {&copy, e.generation};
  }
  return {};
}

bool ObjectPool::IsCurrent(const PooledHandle& handle) const {
  if (handle.object == nullptr) return false;
  return std::any_of(entries.begin(), entries.end(), [&](const Entry& e) {
    return e.object == handle.object && e.inUse && e.generation == handle.generation;
  });
}

GameObject* PooledHandle::Get() const {
  // The engine is tested first because Instance() reads the current one.
  if (object == nullptr || Engine::CurrentOrNull() == nullptr) return nullptr;
  const ObjectPool* pool = ObjectPool::Instance();
  return pool != nullptr && pool->IsCurrent(*this) ? object : nullptr;
}

std::vector<ObjectPool::Stats> ObjectPool::GetStats() const {
  std::vector<Stats> stats;
  for (const std::string& name : prefabOrder) {
    Stats s{name, 0, 0};
    for (const Entry& e : entries) {
      if (e.prefab->name != name) continue;
      ++s.copies;
      if (e.inUse) ++s.inUse;
    }
    stats.push_back(s);
  }
  return stats;
}

NewObjectPoolerScript::NewObjectPoolerScript(const Prefab& prefab, int amount, bool grow, bool populate)
    : pooledAmount(amount), addNew(grow), pooledObject(&prefab) {
  if (populate) populatePooler();
}

void NewObjectPoolerScript::populatePooler() {
  for (int i = 0; i < pooledAmount; ++i) addObject();
}

// The copy comes back still inactive. Until the caller activates it, the next call returns the
// same one.
GameObject* NewObjectPoolerScript::GetPooledObject() {
  for (GameObject* o : pooledObjects) {
    if (!o->ActiveInHierarchy()) return o;
  }
  return addNew ? addObject() : nullptr;
}

void NewObjectPoolerScript::ClearPooledObject() {
  for (GameObject* o : pooledObjects) {
    // Tests the copy's own flag, so one that is hidden just by an inactive parent is switched off
    // too.
    if (o->ActiveSelf()) o->SetActive(false);
  }
}

GameObject* NewObjectPoolerScript::addObject() {
  GameObject& o = Instantiate(*pooledObject);
  o.SetActive(false);
  pooledObjects.push_back(&o);
  return &o;
}

}  // namespace ovl
