#pragma once
// Make buttons react on press rather than release: the menu buttons click as the finger lands,
// and the restart control restarts the round right then.

#include <functional>
#include <vector>

#include "engine/Component.h"

namespace ovl {

class MenuButtonListener : public Behaviour {
 public:
  void Awake() override;  // listens to the button on the same object
  void OnPointerDown();
  void OnPointerUp() {}
};

class RestartButtonListener : public Behaviour {
 public:
  std::vector<std::function<void()>> pointerDownEvent;  // wired where the UI is laid out
  void Awake() override;
  void OnPointerDown();
  void OnPointerUp() {}
};

}  // namespace ovl
