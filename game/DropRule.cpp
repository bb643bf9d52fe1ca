#include "game/DropRule.h"

#include <cmath>

#include "game/BoardRules.h"

namespace ovl {

float NormalizeTestAngle(float x) {
  if (x > 360.0f) return std::fmod(x, 360.0f);
  if (x < 0.0f) return std::fmod(x, 360.0f) + 360.0f;
  return x;  // 0 to 360 stay as they are, 360 included
}

float ShortestDifference(float a, float b) {
  float d = (b - a) - 360.0f * std::floor((b - a) / 360.0f);
  if (d > 180.0f) d -= 360.0f;
  return d;
}

DropResult ResolveDrop(const DropAngles& angles, bool cuts) {
  const float p = NormalizeTestAngle(angles.ringRotation + 360.0f - angles.ringEndAngle);  // the gap's ccw edge
  const float q = NormalizeTestAngle(angles.ringRotation);                                  // its clockwise edge
  const float r = NormalizeTestAngle(angles.arcRotation);                                   // the arc's ccw end
  const float s = NormalizeTestAngle(angles.arcRotation - angles.arcEndAngle);              // its clockwise end

  DropResult drop;
  drop.overhangCcw = ShortestDifference(p, r);
  drop.overhangCw = ShortestDifference(s, q);
  drop.arcLeft = angles.arcEndAngle;
  // An overhang of up to 4 degrees is forgiven; the counter-clockwise side is cut first.
  if (cuts && drop.overhangCcw > board::FORGIVEN_OVERHANG) {
    drop.cutCcw = drop.overhangCcw;
    drop.arcLeft -= drop.cutCcw;
  }
  if (cuts && drop.overhangCw > board::FORGIVEN_OVERHANG) {
    drop.cutCw = drop.overhangCw;
    drop.arcLeft -= drop.cutCw;
  }
  drop.miss = drop.arcLeft < board::MIN_ARC_LEFT;
  drop.clean = drop.cutCcw == 0.0f && drop.cutCw == 0.0f;
  return drop;
}

}  // namespace ovl
