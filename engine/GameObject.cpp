#include "engine/GameObject.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/Engine.h"
#include "engine/MathUtil.h"
#include "engine/Scene.h"

namespace ovl {

GameObject::GameObject(Scene& owningScene, std::string objectName, std::uint64_t index)
    : scene(&owningScene), name(std::move(objectName)), creationIndex(index) {}

GameObject::~GameObject() = default;

bool GameObject::ActiveInHierarchy() const {
  for (const GameObject* o = this; o != nullptr; o = o->parent) {
    if (!o->activeSelf) return false;
  }
  return true;
}

void GameObject::SetActive(bool value) {
  if (activeSelf == value) return;
  activeSelf = value;
  NotifyActiveChanged();
}

void GameObject::NotifyActiveChanged() {
  for (const auto& c : components) {
    auto* b = dynamic_cast<Behaviour*>(c.get());
    if (b == nullptr) continue;
    const bool want = b->IsActiveAndEnabled();
    if (want == b->enabledNotified) continue;
    b->enabledNotified = want;
    if (want) {
      b->OnEnable();
    } else {
      b->OnDisable();
    }
  }
  for (GameObject* child : children) child->NotifyActiveChanged();
}

bool GameObject::IsDescendantOf(const GameObject& other) const {
  for (const GameObject* o = parent; o != nullptr; o = o->parent) {
    if (o == &other) return true;
  }
  return false;
}

void GameObject::SetParent(GameObject* newParent, bool keepWorld) {
  if (newParent == parent || newParent == this) return;
  if (newParent != nullptr && newParent->IsDescendantOf(*this)) return;  // no cycles
  const glm::vec3 worldPos = WorldPosition();
  const float worldAngle = WorldRotationZ();
  const glm::vec3 worldScale = LossyScale();

  if (parent != nullptr) std::erase(parent->children, this);
  parent = newParent;
  if (parent != nullptr) parent->children.push_back(this);

  if (keepWorld) {
    if (parent == nullptr) {
      localPosition = worldPos;
      SetLocalRotationZ(worldAngle);
      localScale = worldScale;
    } else {
      const glm::mat4 inv = glm::inverse(parent->LocalToWorld());
      localPosition = glm::vec3(inv * glm::vec4(worldPos, 1.0f));
      SetLocalRotationZ(worldAngle - parent->WorldRotationZ());
      const glm::vec3 ps = parent->LossyScale();
      localScale = glm::vec3(ps.x != 0 ? worldScale.x / ps.x : 0.0f, ps.y != 0 ? worldScale.y / ps.y : 0.0f,
                             ps.z != 0 ? worldScale.z / ps.z : 0.0f);
    }
  }
  NotifyActiveChanged();
}

void GameObject::SetLocalRotationZ(float degrees) { localAngle = NormalizeAngle(degrees); }

glm::mat4 GameObject::LocalToWorld() const {
  glm::mat4 m(1.0f);
  m = glm::translate(m, localPosition);
  m = glm::rotate(m, localAngle * DEG_TO_RAD, glm::vec3(0, 0, 1));
  m = glm::scale(m, localScale);
  return parent != nullptr ? parent->LocalToWorld() * m : m;
}

glm::vec3 GameObject::WorldPosition() const {
  return parent != nullptr ? glm::vec3(parent->LocalToWorld() * glm::vec4(localPosition, 1.0f)) : localPosition;
}

void GameObject::SetWorldPosition(glm::vec3 p) {
  localPosition = parent != nullptr ? glm::vec3(glm::inverse(parent->LocalToWorld()) * glm::vec4(p, 1.0f)) : p;
}

float GameObject::WorldRotationZ() const {
  float sum = 0.0f;
  for (const GameObject* o = this; o != nullptr; o = o->parent) sum += o->localAngle;
  return NormalizeAngle(sum);
}

void GameObject::SetWorldRotationZ(float degrees) {
  SetLocalRotationZ(parent != nullptr ? degrees - parent->WorldRotationZ() : degrees);
}

glm::vec3 GameObject::LossyScale() const {
  glm::vec3 s(1.0f);
  for (const GameObject* o = this; o != nullptr; o = o->parent) s *= o->localScale;
  return s;
}

void GameObject::Attach(std::unique_ptr<Component> component) {
  Component& ref = *component;
  ref.owner = this;
  components.push_back(std::move(component));
  auto* behaviour = dynamic_cast<Behaviour*>(&ref);
  if (behaviour != nullptr) {
    Engine* engine = Engine::CurrentOrNull();
    scene->Register(*behaviour, engine != nullptr ? engine->time.frameCount : 0);
  }
  ref.Awake();
  if (behaviour != nullptr && behaviour->IsActiveAndEnabled() && !behaviour->enabledNotified) {
    behaviour->enabledNotified = true;
    behaviour->OnEnable();
  }
}

}  // namespace ovl
