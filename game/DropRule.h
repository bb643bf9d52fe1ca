#pragma once
// The rule of a drop, as arithmetic only: where the ring's gap and the arc lie, what of the arc
// hangs past either edge of the gap, what is cut off, what is left, and whether the drop is a
// miss or a clean one. No board, no sound, no pieces: the controller applies the result in the
// order the rules give, and the autoplayer aims with the same numbers.
//
// Angles are degrees. A sector of size E whose screen rotation is r covers the screen angles
// r - E to r, counter-clockwise from 12 o'clock; a ring's gap is what its solid part 0..E leaves.

namespace ovl {

// Angles of the drop's test: 360 and everything in [0, 360] stay as they are, the rest is
// brought into [0, 360) by the remainder of 360.
float NormalizeTestAngle(float x);
// The shortest turn from a to b, in (-180, 180]: positive when b lies counter-clockwise of a.
float ShortestDifference(float a, float b);

// The two sectors at the moment of the drop.
struct DropAngles {
  float ringRotation = 0.0f;  // the ring's screen rotation
  float ringEndAngle = 0.0f;  // the end of its solid part; the gap is 360 minus this
  float arcRotation = 0.0f;   // the arc's screen rotation: its counter-clockwise end
  float arcEndAngle = 0.0f;   // the arc's size
};

struct DropResult {
  // How far the arc reaches past the gap's counter-clockwise edge and past its clockwise edge
  // (negative: it stops short of that edge).
  float overhangCcw = 0.0f;
  float overhangCw = 0.0f;
  // What is cut off on each side: the overhang where it is more than the 4 degrees forgiven,
  // else 0. The arc's size becomes arcLeft; a cut on the counter-clockwise side also turns the
  // arc back by cutCcw, so its counter-clockwise end lies on the gap's edge.
  float cutCcw = 0.0f;
  float cutCw = 0.0f;
  float arcLeft = 0.0f;
  bool miss = false;   // less than 2 degrees would be left
  bool clean = false;  // nothing was cut (a drop that counts towards the streak)
};

// `cuts` false (the tutorial): nothing is ever cut, so every drop with an arc of 2 degrees or
// more succeeds, and cleanly.
DropResult ResolveDrop(const DropAngles& angles, bool cuts = true);

}  // namespace ovl
