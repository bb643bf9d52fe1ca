#pragma once
// The fixed facts of the board, named once: the game, the scene that builds its templates and
// the autoplayer all read them from here.

namespace ovl::board {

// Ring slots are reused in a cycle; a new ring always comes in at the outer slot.
inline constexpr int NO_ARCS = 10;
inline constexpr int OUTER_SLOT = NO_ARCS - 1;

// The space between two rings, and how many ring widths fit between the centre disc and the
// outer ring.
inline constexpr float ARCS_SPACING = 2.2f;
inline constexpr int RINGS_INSIDE = 4;

// The radius at which a new ring, the arc and every piece sit.
constexpr float OuterRingRadius(float centerRadius, float ringWidth) {
  return ARCS_SPACING + centerRadius + static_cast<float>(RINGS_INSIDE) * (ringWidth + ARCS_SPACING);
}

// A round starts with a ring of 280 degrees, so the arc and the first gap are 80 degrees wide;
// the arc never grows past that.
inline constexpr float START_ARC_ANGLE = 280.0f;

// An overhang of up to 4 degrees past either edge of the gap is forgiven.
inline constexpr float FORGIVEN_OVERHANG = 4.0f;
// A drop that leaves less than 2 degrees of arc is a miss.
inline constexpr float MIN_ARC_LEFT = 2.0f;
// A clean drop's fill covers the gap and this much of the solid part on each side; the fill of
// a cut drop reaches CUT_FILL_OVERLAP past the cut.
inline constexpr float CLEAN_FILL_OVERLAP = 4.0f;
inline constexpr float CUT_FILL_OVERLAP = 2.0f;

// The tutorial taps once the arc is within what this many degrees a second cover in a frame.
inline constexpr float TUTORIAL_AIM_SPEED = 160.0f;

}  // namespace ovl::board
