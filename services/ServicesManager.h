#pragma once
// The services hub: starts the game's services in their fixed order at launch, and is the single
// way from the screens and the data store to the leaderboard.

#include <string_view>

#include "core/Singleton.h"

namespace ovl {

class ServicesManager : public Singleton<ServicesManager> {
 public:
  static std::string_view TypeName() { return "ServicesManager"; }

  // Start-up: the data store, 60 fps, analytics and "open", the sounds, the sign-in check.
  void Awake() override;

  void TryShowLeaderboard();
  void ReportScore(int score);
};

}  // namespace ovl
