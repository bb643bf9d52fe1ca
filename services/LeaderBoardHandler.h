#pragma once
// The one leaderboard: signs the player in, submits every finished round's score while signed
// in, and opens the leaderboard screen from its button. A sign-in is never forced at launch; the
// game starts one by itself only once the player has signed in from the button
// ("wants_leaderboards").

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Singleton.h"

namespace ovl {

class LeaderBoardHandler : public Singleton<LeaderBoardHandler> {
 public:
  static std::string_view TypeName() { return "LeaderBoardHandler"; }

  // Configures and activates the game-services client.
  void Awake() override;

  bool IsLoggedIn() const;
  void CheckSignIn();
  void SignIn();
  void TryShowLeaderboard();
  void ReportScore(int score);
  void ShowAchievments();

  const std::vector<std::string>& Leaderboards() const { return leaderboards; }
  // Every score this run has sent to the client, in order.
  const std::vector<std::int64_t>& Submitted() const { return submitted; }

 private:
  void Submit(std::int64_t score, std::function<void(bool)> completion);
  void ShowBoard();

  std::vector<std::string> leaderboards;
  std::vector<std::int64_t> submitted;
};

}  // namespace ovl
