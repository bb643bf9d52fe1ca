#pragma once
// The identifiers of the outside accounts this build talks to: the leaderboard, the store
// listings the prompts link to, the social page and the package itself. They come from one
// file shipped with the assets (deployment.json), never from the code.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Result.h"

namespace ovl {

struct DeploymentSettings {
  std::string packageId;               // "packageId": names the file provider's authority
  std::string leaderboardTopPlayers;   // "leaderboard_top_players"
  std::string exitStorePackageId;      // "EXIT_STORE_PACKAGE_ID": the exit prompt's store link
  std::string rateStorePackageId;      // "RATE_STORE_PACKAGE_ID": the rate prompt's store link
  std::string facebookPageId;          // "facebookPageId": digits, for "fb://page/<id>"
  std::string facebookPageUrl;         // "facebookPageUrl": the same page on the web
  // "scores_url", optional: the online score service (see ParseScoresUrl); empty for none, and
  // the board stays this machine's own.
  std::string scoresUrl;
};

class Deployment {
 public:
  // The settings of this build; every field is empty until Load has succeeded.
  static const DeploymentSettings& Get();
  static bool Loaded();

  // Reads and checks a deployment file; a failure's reason is one line naming the file and what
  // is wrong, and nothing is installed.
  static Result<DeploymentSettings> Read(const std::filesystem::path& file);
  static Result<DeploymentSettings> Parse(std::string_view text);
  // Read, then install for the rest of the process.
  static Status Load(const std::filesystem::path& file);
  static void Install(DeploymentSettings settings);
};

}  // namespace ovl
