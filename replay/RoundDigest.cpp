/*
 * Folds a round's final state into one 64-bit number, so that a recorded round and its
 * re-simulation can be compared without keeping either state. The fields go in with a fixed order
 * and width; changing either makes earlier replays stop matching.
 */
#include "replay/RoundDigest.h"

#include "replay/Replay.h"


#include "engine/GameObject.h"
#include "game/GameController.h"
#include "game/MovingCircle.h"
#include "game/RotatingCircle.h"
#include "geometry/BuildCircleMesh.h"

namespace ovl::replay {

namespace {
class Fnv1a {
 public:
  void Byte(std::uint8_t b) {
    hash ^= b;
    hash *= 0x100000001b3ull;
  }
  void U64(std::uint64_t v) {
    // Shifting takes the low byte first whatever the host's byte order: 0x0102 goes in as 02, 01
    // and six zeros.
    for (int i = 0; i < 8; ++i) Byte(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void F32(float f) {
    const auto bits = BitCopy<std::uint32_t>(f);
    for (int i = 0; i < 4; ++i) Byte(static_cast<std::uint8_t>(bits >> (8 * i)));
  }
  std::uint64_t hash = 0xcbf29ce484222325ull;
};
}  // namespace

std::uint64_t RoundDigest(const GameController& c, std::int64_t score) {
  Fnv1a h;
  h.U64(static_cast<std::uint64_t>(score));
  h.Byte(static_cast<std::uint8_t>(c.CurrentParentIndex()));
  h.Byte(static_cast<std::uint8_t>(c.NoCorrectTaps()));
  h.F32(c.LastCircleAngle());
  h.F32(c.CurrentArcSpeed());
  h.F32(c.CurrentCircleSpeed());
  const MovingCircle* arc = c.CurrentMovingCircleArc();
  h.F32(arc != nullptr ? arc->CircleMesh().endAngle : 0.0f);
  h.F32(arc != nullptr ? arc->Owner().WorldRotationZ() : 0.0f);
  for (const RotatingCircle* ring : c.Circles()) {
    const bool active = ring != nullptr && ring->Owner().ActiveSelf();
    // The flag goes in for an empty slot too, so the same ring in another slot gives other bytes.
    h.Byte(active ? 1 : 0);
    if (!active) continue;
    h.F32(ring->CircleMesh().endAngle);
    h.F32(ring->Owner().WorldRotationZ());
    h.F32(ring->Owner().LocalScale().x);
  }
  return h.hash;
}

}  // namespace ovl::replay
