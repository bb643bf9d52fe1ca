#pragma once
// Scene objects: a name, an active flag, a parent and children, a local placement and components.
// Placement is 2D-first: position in 3D (z orders drawing), a rotation about the viewing axis
// that reads back in [0, 360), and a scale.

#include <glm/glm.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/Component.h"

namespace ovl {

class Scene;

class GameObject {
 public:
  GameObject(Scene& scene, std::string name, std::uint64_t creationIndex);
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;
  ~GameObject();

  const std::string& Name() const { return name; }
  void SetName(std::string value) { name = std::move(value); }
  Scene& GetScene() const { return *scene; }
  std::uint64_t CreationIndex() const { return creationIndex; }

  // Survives scene changes (services do).
  bool Persistent() const { return persistent; }
  void SetPersistent(bool value) { persistent = value; }

  // Active flags.
  bool ActiveSelf() const { return activeSelf; }
  bool ActiveInHierarchy() const;
  void SetActive(bool value);

  // Hierarchy. keepWorld keeps the on-screen placement when the parent changes.
  GameObject* Parent() const { return parent; }
  const std::vector<GameObject*>& Children() const { return children; }
  void SetParent(GameObject* newParent, bool keepWorld = true);
  bool IsDescendantOf(const GameObject& other) const;

  // Local placement.
  glm::vec3 LocalPosition() const { return localPosition; }
  void SetLocalPosition(glm::vec3 p) { localPosition = p; }
  glm::vec3 LocalScale() const { return localScale; }
  void SetLocalScale(glm::vec3 s) { localScale = s; }
  // Rotation about the viewing axis in degrees; positive turns counter-clockwise on screen.
  float LocalRotationZ() const { return localAngle; }
  void SetLocalRotationZ(float degrees);
  void RotateZ(float degrees) { SetLocalRotationZ(localAngle + degrees); }

  // World placement, derived from the chain of parents.
  glm::mat4 LocalToWorld() const;
  glm::vec3 WorldPosition() const;
  void SetWorldPosition(glm::vec3 p);
  float WorldRotationZ() const;
  void SetWorldRotationZ(float degrees);
  glm::vec3 LossyScale() const;

  // Components.
  template <typename T, typename... Args>
  T& AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *component;
    Attach(std::move(component));
    return ref;
  }
  // Adds a component whose settings are filled in before its creation step runs, the way a
  // template's values are in place when its copy wakes up.
  template <typename T, typename Init>
  T& AddComponentWith(Init&& init) {
    static_assert(std::is_base_of_v<Component, T>);
    auto component = std::make_unique<T>();
    T& ref = *component;
    init(ref);
    Attach(std::move(component));
    return ref;
  }
  template <typename T>
  T* GetComponent() const {
    for (const auto& c : components) {
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
  }
  template <typename T>
  T* GetComponentInChildren() const {
    if (T* t = GetComponent<T>()) return t;
    for (GameObject* child : children) {
      if (T* t = child->GetComponentInChildren<T>()) return t;
    }
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& Components() const { return components; }

 private:
  friend class Scene;
  void Attach(std::unique_ptr<Component> component);
  // Delivers OnEnable/OnDisable to the behaviours below this object whose state changed.
  void NotifyActiveChanged();

  Scene* scene;
  std::string name;
  std::uint64_t creationIndex;
  bool activeSelf = true;
  bool persistent = false;
  GameObject* parent = nullptr;
  std::vector<GameObject*> children;
  glm::vec3 localPosition{0.0f};
  glm::vec3 localScale{1.0f};
  float localAngle = 0.0f;
  std::vector<std::unique_ptr<Component>> components;
};

}  // namespace ovl
