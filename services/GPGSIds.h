#pragma once
// The identifiers the game-services console issued for this game, read from the deployment
// settings so a build for another account changes a file, not the code.

#include <string>

namespace ovl {

class GPGSIds {
 public:
  static const std::string& leaderboard_top_players();
};

}  // namespace ovl
