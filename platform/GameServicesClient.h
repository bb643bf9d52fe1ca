#pragma once
// The game-services client: the player's sign-in, score submission and the leaderboard screen.
// Every completion runs on the main thread, in a later frame than the call that asked for it,
// from Pump(), which the game calls once a frame.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string_view>

namespace ovl {

// The client's default configuration: the game asks for no optional features.
struct GameServicesConfiguration {};

class GameServicesClient {
 public:
  using Completion = std::function<void(bool success)>;

  virtual ~GameServicesClient() = default;

  virtual void Initialize(const GameServicesConfiguration& configuration) = 0;
  virtual void SetDebugLogging(bool on) = 0;
  // Makes this client the game's social back end.
  virtual void Activate() = 0;

  virtual bool IsSignedIn() const = 0;
  virtual void SignIn(Completion completion) = 0;
  virtual void SubmitScore(std::string_view leaderboardId, std::int64_t score, Completion completion) = 0;
  virtual void ShowLeaderboardUI(std::string_view leaderboardId) = 0;
  virtual void ShowAchievementsUI() = 0;

  // Delivers the completions that have arrived.
  virtual void Pump() {}
  // On quitting: what is still on its way to an outside service gets up to `limit` to arrive;
  // no completion runs any more.
  virtual void Finish(std::chrono::milliseconds limit) { (void)limit; }
};

}  // namespace ovl
