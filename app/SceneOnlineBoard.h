#pragma once
// The online board's part of the scene: the back key while the board is open online, and the
// game-over line that says where the round placed.

#include "engine/Component.h"

namespace ovl {

class LeaderboardOverlay;

// Runs right after the platform's pump, before the game's behaviours: while the online board
// is open the back key is its own (the name field lets go first, then the board closes) and
// goes no further.
class BoardBackKey : public Behaviour {
 public:
  LeaderboardOverlay* overlay = nullptr;
  void Update() override;
};

}  // namespace ovl
