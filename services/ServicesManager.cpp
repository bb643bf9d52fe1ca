#include "services/ServicesManager.h"

namespace ovl {

// The leaderboard comes with the game-services client; until then there is nobody to tell.
void ServicesManager::TryShowLeaderboard() {}
void ServicesManager::ReportScore(int score) { (void)score; }

}  // namespace ovl
