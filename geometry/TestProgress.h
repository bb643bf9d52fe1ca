#pragma once
// A preview of the ring sector: a progress angle runs up at 30 degrees a second to 380 and
// starts again, driving the end angle, the start angle, or both symmetrically about 180. Past
// 360 the sector clamps, so a full turn holds for about 0.67 s before the next cycle.

#include "engine/Component.h"

namespace ovl {

class BuildCircleMesh;

class TestProgress : public Behaviour {
 public:
  BuildCircleMesh* circle = nullptr;
  bool startAngleInsteadOfEndAngle = false;
  bool bothAngles = false;

  void Update() override;

  float Prog() const { return prog; }

 private:
  float prog = 0.0f;
};

}  // namespace ovl
