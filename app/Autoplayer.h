#pragma once
// Plays as a perfect player would: Play on the menu, a tap in the first frame in which taps
// play and the arc hangs over neither edge of its gap by more than the 4 degrees the overlap
// test forgives, no continue, the restart control on the game-over screen, and no to the rate
// prompt.

#include <optional>
#include <string>

namespace ovl {

class GameScene;

struct AutoplayAction {
  enum class Kind { Tap, Press };
  Kind kind = Kind::Tap;
  std::string control;  // for a press
};

class Autoplayer {
 public:
  // Called before each frame with the state the frame's input poll will see.
  std::optional<AutoplayAction> Decide(const GameScene& scene, double now);

  // The overhangs o1 (past the gap's counter-clockwise edge) and o2 (past its clockwise edge),
  // computed as the overlap test computes them.
  static void Overhangs(const GameScene& scene, float& o1, float& o2);

 private:
  double gameOverSince = -1.0;
  double lastPressAt = -1.0;
};

}  // namespace ovl
