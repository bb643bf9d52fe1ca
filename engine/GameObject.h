#pragma once
// Scene objects: a name, an active flag, a parent and children, a local placement and components.
// Placement is 2D-first: position in 3D (z orders drawing), a rotation about the viewing axis
// that reads back in [0, 360), and a scale. A few decorative behaviours also turn objects about
// x or y (a gentle swing); those tilts are kept beside the viewing-axis angle, so objects that
// only ever turn in the screen plane keep their exact angles.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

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
  // The whole rotation as Euler angles in degrees, each in [0, 360): applied about z (the
  // viewing axis) first, then x, then y. Setting z alone (above) keeps the x and y tilt.
  glm::vec3 LocalEulerAngles() const { return {localTilt.x, localTilt.y, localAngle}; }
  void SetLocalEulerAngles(glm::vec3 degrees);
  glm::quat LocalRotation() const;
  void SetLocalRotation(const glm::quat& rotation);
  // Turned about x or y, not only about the viewing axis.
  bool IsTilted() const { return localTilt.x != 0.0f || localTilt.y != 0.0f; }

  // World placement, derived from the chain of parents.
  glm::mat4 LocalToWorld() const;
  glm::vec3 WorldPosition() const;
  void SetWorldPosition(glm::vec3 p);
  float WorldRotationZ() const;
  void SetWorldRotationZ(float degrees);
  glm::quat WorldRotation() const;
  void SetWorldRotation(const glm::quat& rotation);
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
  // This object or one above it is tilted.
  bool ChainTilted() const;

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
  glm::vec2 localTilt{0.0f};  // about x and y, degrees in [0, 360)
  std::vector<std::unique_ptr<Component>> components;
};

// Euler angles in degrees (about z, then x, then y) to a rotation and back; the angles come
// back in [0, 360).
glm::quat RotationFromEuler(glm::vec3 degrees);
glm::vec3 EulerFromRotation(const glm::quat& rotation);

}  // namespace ovl
