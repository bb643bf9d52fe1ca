/*
 * Returns a reference into the deployment settings, not a copy.
 */
#include "services/GPGSIds.h"

#include "platform/Deployment.h"

namespace ovl {

const std::string& GPGSIds::leaderboard_top_players() { return Deployment::Get().leaderboardTopPlayers; }

}  // namespace ovl
