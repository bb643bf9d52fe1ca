/*
 * Keeps a tree of scene objects and works out which behaviours count as enabled and where each
 * object stands in the world. Only local placement is stored: world values are computed by walking
 * up the parents on each call, and the world setters convert back into the parent's space.
 * Rotation takes one of two paths: a chain turned only about z adds plain angles, while a tilt
 * anywhere in it switches to quaternions. Attach, SetActive and SetParent all compare a
 * behaviour's state with its enabledNotified flag, so OnEnable and OnDisable run only when that
 * state has changed.
 */
#include "engine/GameObject.h"

#include <algorithm>
#include <cmath>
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

// Handles this object's components first, then the subtree below. The flag is stored before the
// callback runs, so a callback that changes active flags and lands here again does not get the
// same state delivered twice.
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

// An object is not its own descendant, so SetParent has to test for itself separately.
bool GameObject::IsDescendantOf(const GameObject& other) const {
  for (const GameObject* o = parent; o != nullptr; o = o->parent) {
    if (o == &other) return true;
  }
  return false;
}

void GameObject::SetParent(GameObject* newParent, bool keepWorld) {
  if (newParent == parent || newParent == this) return;
  if (newParent != nullptr && newParent->IsDescendantOf(*this)) return;  // no cycles
  // Read while the old parent is still in place, since each of these walks the chain above.
  const glm::vec3 worldPos = WorldPosition();
  const float worldAngle = WorldRotationZ();
  // Only a tilted chain needs the full rotation; a flat one keeps its angles exact.
  const bool tilted = ChainTilted() || (newParent != nullptr && newParent->ChainTilted());
  const glm::quat worldRotation = tilted ? WorldRotation() : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  const glm::vec3 worldScale = LossyScale();

  if (parent != nullptr) std::erase(parent->children, this);
  parent = newParent;
  if (parent != nullptr) {
    // Room for a board's worth of children at once, so a ring gaining its pieces one by one in
    // play does not grow its list a step at a time.
    constexpr std::size_t FIRST_CHILDREN = 16;
    if (parent->children.capacity() < FIRST_CHILDREN) parent->children.reserve(FIRST_CHILDREN);
    parent->children.push_back(this);
  }

  if (keepWorld) {
    if (parent == nullptr) {
      localPosition = worldPos;
      SetLocalRotationZ(worldAngle);
      localScale = worldScale;
      if (tilted) SetLocalRotation(worldRotation);
    } else {
      const glm::mat4 inv = glm::inverse(parent->LocalToWorld());
      localPosition = glm::vec3(inv * glm::vec4(worldPos, 1.0f));
      if (tilted) {
        SetLocalRotation(glm::inverse(parent->WorldRotation()) * worldRotation);
      } else {
        // With the parent at 350, a world angle of 30 gives -320, stored as 40; 350 + 40 reduces
        // to 30 again.
        SetLocalRotationZ(worldAngle - parent->WorldRotationZ());
      }
      const glm::vec3 ps = parent->LossyScale();
      // An axis on which the parent's scale is zero gets 0 instead of a division by zero.
      localScale = glm::vec3(ps.x != 0 ? worldScale.x / ps.x : 0.0f, ps.y != 0 ? worldScale.y / ps.y : 0.0f,
                             ps.z != 0 ? worldScale.z / ps.z : 0.0f);
    }
  }
  // The chain above is a different one now, so behaviours may have become active or inactive,
  // whatever keepWorld says.
  NotifyActiveChanged();
}

void GameObject::SetLocalRotationZ(float degrees) { localAngle = NormalizeAngle(degrees); }

void GameObject::SetLocalEulerAngles(glm::vec3 degrees) {
  localTilt = {NormalizeAngle(degrees.x), NormalizeAngle(degrees.y)};
  localAngle = NormalizeAngle(degrees.z);
}

glm::quat GameObject::LocalRotation() const { return RotationFromEuler(LocalEulerAngles()); }

void GameObject::SetLocalRotation(const glm::quat& rotation) { SetLocalEulerAngles(EulerFromRotation(rotation)); }

bool GameObject::ChainTilted() const {
  for (const GameObject* o = this; o != nullptr; o = o->parent) {
    if (o->IsTilted()) return true;
  }
  return false;
}

glm::mat4 GameObject::LocalToWorld() const {
  glm::mat4 m(1.0f);
  m = glm::translate(m, localPosition);
  if (IsTilted()) {
    m = m * glm::mat4_cast(LocalRotation());
  } else {
    m = glm::rotate(m, localAngle * DEG_TO_RAD, glm::vec3(0, 0, 1));
  }
  // Multiplied in last, so applied to a point first: scale, then rotation, then position, then the
  // parent's matrix.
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
  if (ChainTilted()) return EulerFromRotation(WorldRotation()).z;
  float sum = 0.0f;
  for (const GameObject* o = this; o != nullptr; o = o->parent) sum += o->localAngle;
  // Angles of 350 and 20 along the chain add up to 370 and come back as 10.
  return NormalizeAngle(sum);
}

void GameObject::SetWorldRotationZ(float degrees) {
  if (ChainTilted()) {
    // In a tilted chain, angles no longer simply add, so the world rotation is taken apart, only
    // its z replaced, and the whole put back.
    glm::vec3 e = EulerFromRotation(WorldRotation());
    e.z = degrees;
    SetWorldRotation(RotationFromEuler(e));
    return;
  }
  SetLocalRotationZ(parent != nullptr ? degrees - parent->WorldRotationZ() : degrees);
}

glm::quat GameObject::WorldRotation() const {
  const glm::quat local = LocalRotation();
  return parent != nullptr ? parent->WorldRotation() * local : local;
}

void GameObject::SetWorldRotation(const glm::quat& rotation) {
  SetLocalRotation(parent != nullptr ? glm::inverse(parent->WorldRotation()) * rotation : rotation);
}

glm::quat RotationFromEuler(glm::vec3 degrees) {
  const glm::quat qx = glm::angleAxis(degrees.x * DEG_TO_RAD, glm::vec3(1, 0, 0));
  const glm::quat qy = glm::angleAxis(degrees.y * DEG_TO_RAD, glm::vec3(0, 1, 0));
  const glm::quat qz = glm::angleAxis(degrees.z * DEG_TO_RAD, glm::vec3(0, 0, 1));
  // The rightmost factor turns first: z, then x, then y. EulerFromRotation relies on this same
  // order.
  return qy * qx * qz;
}

glm::vec3 EulerFromRotation(const glm::quat& rotation) {
  // m = Ry * Rx * Rz; glm indexes column first, so m[c][r] is row r, column c.
  const glm::mat3 m = glm::mat3_cast(glm::normalize(rotation));
  constexpr float RAD_TO_DEG = 1.0f / DEG_TO_RAD;
  // This element is the sine of x. Rounding can push it slightly past 1, where asin would return
  // NaN. Since asin covers only -90 to 90, an x of 100 comes back as 80 with y and z each turned
  // by 180.
  const float sx = std::clamp(-m[2][1], -1.0f, 1.0f);
  const float x = std::asin(sx);
  float y = 0.0f;
  float z = 0.0f;
  // Close to x = 90 or 270 the terms used here shrink towards zero and say little about y and z.
  // The other branch puts the whole turn into y: x 90, y 30, z 10 comes back as x 90, y 20, z 0.
  if (std::fabs(sx) < 0.99999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Looking straight along y: z and y turn about the same axis, so z takes none of it.
    y = std::atan2(-m[0][2], m[0][0]);
  }
  return {NormalizeAngle(x * RAD_TO_DEG), NormalizeAngle(y * RAD_TO_DEG), NormalizeAngle(z * RAD_TO_DEG)};
}

// Multiplies the scales axis by axis and leaves out the rotations between them.
glm::vec3 GameObject::LossyScale() const {
  glm::vec3 s(1.0f);
  for (const GameObject* o = this; o != nullptr; o = o->parent) s *= o->localScale;
  return s;
}

// The owner is set and the behaviour registered before Awake, so Awake can already use both. The
// reference outlives the move because only the pointer changes hands.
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
  // Awake may have switched the object off, or already caused OnEnable through SetActive; both are
  // checked so that it runs at most once here.
  if (behaviour != nullptr && behaviour->IsActiveAndEnabled() && !behaviour->enabledNotified) {
    behaviour->enabledNotified = true;
    behaviour->OnEnable();
  }
}

}  // namespace ovl
