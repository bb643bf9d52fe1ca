#pragma once
// Plays as a perfect player would: Play on the menu, a tap in the first frame in which taps
// play and the arc hangs over neither edge of its gap by more than the 4 degrees the overlap
// test forgives, no continue, the restart control on the game-over screen, and no to the rate
// prompt.

#include <optional>
#include <string>

#include "game/DropRule.h"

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

  // What a drop in this frame would do, by the overlap test's own rule; none without a board.
  static std::optional<DropResult> DropNow(const GameScene& scene);

 private:
  double gameOverSince = -1.0;
  double lastPressAt = -1.0;
};

}  // namespace ovl
