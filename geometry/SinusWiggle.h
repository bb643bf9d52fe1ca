#pragma once
// Swings its object gently about the world's vertical axis: each frame the world rotation
// becomes (0, sin(now * timeFactor) * multiplier, 0) degrees, replacing whatever it was.
// With the defaults that is +-5 degrees over about 12.6 s.

#include "engine/Component.h"

namespace ovl {

class SinusWiggle : public Behaviour {
 public:
  bool animate = false;
  float multiplier = 5.0f;   // amplitude, degrees
  float timeFactor = 0.5f;   // radians per second of game time

  void Update() override;

  // The swing angle about y at game time now, in degrees.
  float AngleAt(double now) const;
};

}  // namespace ovl
