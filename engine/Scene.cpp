/*
 * Keeps the objects and a flat list of raw behaviour pointers, and runs a frame in two halves.
 * RunStartCalls fixes how many behaviours take part, then RunUpdates steps those that have started
 * and frees what was destroyed meanwhile. Call them in that order, since updates cover no
 * behaviours without the count from the first half.
 */
#include "engine/Scene.h"

#include <algorithm>

namespace ovl {

Scene::~Scene() {
  // Children first is not needed: objects hold only raw links to each other.
  for (auto& o : objects) {
    if (!o) continue;
    for (const auto& c : o->Components()) c->OnDestroy();
  }
  // Each OnDestroy above has run before any object is freed here.
  behaviours.clear();
  objects.clear();
}

GameObject& Scene::CreateObject(std::string name, GameObject* parent) {
  objects.push_back(std::make_unique<GameObject>(*this, std::move(name), NextCreationIndex()));
  GameObject& o = *objects.back();
  if (parent != nullptr) o.SetParent(parent, false);
  return o;
}

GameObject* Scene::Find(std::string_view name) const {
  for (const auto& o : objects) {
    if (o && o->Name() == name) return o.get();
  }
  return nullptr;
}

void Scene::Register(Behaviour& behaviour, std::uint64_t frame) {
  behaviour.creationIndex = NextCreationIndex();
  behaviour.createdFrame = frame;
  behaviours.push_back(&behaviour);
}

// The slot is nulled, not erased, so the indexes a running pass uses stay in place.
void Scene::Unregister(Behaviour& behaviour) {
  for (Behaviour*& b : behaviours) {
    if (b == &behaviour) b = nullptr;
  }
  routines.StopAll(&behaviour);
}

bool Scene::IsPendingDestroy(const GameObject* o) const {
  return std::find(pendingDestroy.begin(), pendingDestroy.end(), o) != pendingDestroy.end();
}

void Scene::Destroy(GameObject& object) {
  // An object destroyed twice in one pass, or by itself and then with its parent, is queued once.
  if (IsPendingDestroy(&object)) return;
  pendingDestroy.push_back(&object);
  for (GameObject* child : object.Children()) Destroy(*child);
  if (!inPass) FlushDestroyed();
}

void Scene::FlushDestroyed() {
  if (pendingDestroy.empty()) return;
  std::vector<GameObject*> doomed;
  doomed.swap(pendingDestroy);
  for (GameObject* o : doomed) {
    // An animation of an object that is gone must never touch the memory it leaves.
    routines.StopTargeting(o);
    for (const auto& c : o->Components()) {
      c->OnDestroy();
      if (auto* b = dynamic_cast<Behaviour*>(c.get())) Unregister(*b);
    }
    // Only the top of a doomed subtree needs detaching from a parent that lives on.
    if (o->Parent() != nullptr && std::find(doomed.begin(), doomed.end(), o->Parent()) == doomed.end())
      o->SetParent(nullptr, false);
  }
  std::erase_if(objects, [&](const std::unique_ptr<GameObject>& o) {
    return std::find(doomed.begin(), doomed.end(), o.get()) != doomed.end();
  });
  std::erase(behaviours, nullptr);
}

void Scene::RunBehaviours(std::uint64_t frame) {
  RunStartCalls(frame);
  RunUpdates(frame);
}

void Scene::RunStartCalls(std::uint64_t frame) {
  (void)frame;
  // Stays set until RunUpdates ends, so objects destroyed between the halves also wait for its
  // flush.
  inPass = true;
  // Behaviours added during this pass start on the next frame.
  passCount = behaviours.size();
  for (std::size_t i = 0; i < passCount; ++i) {
    Behaviour* b = behaviours[i];
    if (b == nullptr || b->started || !b->IsActiveAndEnabled()) continue;
    b->started = true;
    b->Start();
  }
}

void Scene::RunUpdates(std::uint64_t frame) {
  (void)frame;
  inPass = true;
  // With 3 behaviours counted and a fourth added by a Start, i stops at 2 and the fourth waits for
  // the next frame.
  const std::size_t count = std::min(passCount, behaviours.size());
  for (std::size_t i = 0; i < count; ++i) {
    Behaviour* b = behaviours[i];
    // One enabled after the start calls has not started, so its first Update waits too.
    if (b == nullptr || !b->started || !b->IsActiveAndEnabled()) continue;
    b->Update();
  }
  inPass = false;
  passCount = 0;
  FlushDestroyed();
}

}  // namespace ovl

namespace ovl {

void Scene::NotifyScreenResized() {
  // A behaviour added while the others hear it reads the new size when it is created.
  const std::size_t count = behaviours.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (Behaviour* b = behaviours[i]) b->OnScreenResized();
  }
}

}  // namespace ovl
