#pragma once
// The game's own invariants, checked after a frame. A soak run checks them after every frame
// and stops at the first one broken:
// - at most ten rings are active, and the ring copies in use are exactly the ten slots;
// - while the arc rides a ring, the board is not animating and no tween changed the width of
//   either since the last frame, the arc is exactly as wide as that ring's gap (up to float
//   rounding);
// - the pool never holds more than a fixed number of copies of a template;
// - every arc copy in use is the moving arc or in exactly one of the two piece lists, and every
//   piece in those lists is in use (so a piece is in one list or back in the pool, never both).
// Beside the checks it counts what a soak run reports: rounds ended and the highest score.

#include <cstdint>
#include <optional>
#include <string>

namespace ovl {

class Engine;
class GameScene;
class RotatingCircle;

// No board keeps more copies than this of any template; the most a board holds at once is
// far below it (ten rings; the arc, a fill piece a ring and a few flying pieces), so only a
// leak gets here.
inline constexpr int MAX_POOL_COPIES = 64;
// Float rounding of a width worked out as 360 - (360 - w).
inline constexpr float ARC_WIDTH_TOLERANCE = 0.001f;

class InvariantChecker {
 public:
  // The first invariant broken after this frame, in a few words; nothing when all hold.
  std::optional<std::string> Check(Engine& engine, const GameScene& scene);

  std::uint64_t RoundsEnded() const { return roundsEnded; }
  int HighestScore() const { return highestScore; }
  int PeakPoolCopies() const { return peakPoolCopies; }

 private:
  std::optional<std::string> CheckRings(Engine& engine, const GameScene& scene) const;
  std::optional<std::string> CheckArcWidth(const GameScene& scene);
  std::optional<std::string> CheckPool(const GameScene& scene);

  // The arc's and its ring's widths a frame ago, to tell a settled arc from one a tween moves.
  const RotatingCircle* lastRing = nullptr;
  float lastArcWidth = -1.0f;
  float lastRingWidth = -1.0f;
  bool gameOverShown = false;
  std::uint64_t roundsEnded = 0;
  int highestScore = 0;
  int peakPoolCopies = 0;
};

}  // namespace ovl
