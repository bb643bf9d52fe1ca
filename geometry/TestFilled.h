#pragma once
// A preview of the filled disc: breathes its radius (or its number of elements) with
// |sin(now * 0.5)|, one cycle every 2 pi seconds. The disc rebuilds itself on its own step.

#include "engine/Component.h"

namespace ovl {

class BuildFilledCircleMesh;

class TestFilled : public Behaviour {
 public:
  BuildFilledCircleMesh* circle = nullptr;
  bool animateElements = false;

  void Start() override;   // remembers the disc's radius and element count
  void Update() override;

  float RememberRadius() const { return rememberRadius; }
  int RememberElements() const { return rememberElements; }

 private:
  float rememberRadius = 50.0f;
  int rememberElements = 60;
};

}  // namespace ovl
