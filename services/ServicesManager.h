#pragma once
// The services hub: the single way from the screens and the data store to the leaderboard.

#include <string_view>

#include "core/Singleton.h"

namespace ovl {

class ServicesManager : public Singleton<ServicesManager> {
 public:
  static std::string_view TypeName() { return "ServicesManager"; }

  void TryShowLeaderboard();
  void ReportScore(int score);
};

}  // namespace ovl
