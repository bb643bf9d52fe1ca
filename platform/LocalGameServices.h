#pragma once
// The game services of this machine: a local profile and a local leaderboard. Signing in
// succeeds (or fails, or is cancelled, as OVALITH_SIGN_IN says), scores go to leaderboard.json
// in the data folder, and the leaderboard screen is an overlay the game draws above its own
// screens. Like the online client, every completion arrives in a later frame, from Pump().

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/GameServicesClient.h"

namespace ovl {

enum class SignInOutcome { Succeed, Fail, Cancel };

// OVALITH_SIGN_IN: "succeed" (also when unset), "fail" or "cancel"; anything else is one
// warning line and counts as "succeed".
SignInOutcome SignInOutcomeFromEnvironment();

struct LeaderboardEntry {
  std::int64_t score = 0;
  std::string date;  // UTC, "2026-12-23T08:31:09Z"
};

// Where the local leaderboard shows itself: the game's overlay.
class LeaderboardScreen {
 public:
  virtual ~LeaderboardScreen() = default;
  virtual void Show(const std::vector<LeaderboardEntry>& ranked) = 0;
  virtual bool IsShowing() const = 0;
  virtual void Hide() = 0;
};

class LocalGameServices : public GameServicesClient {
 public:
  static constexpr std::size_t KEPT = 10;  // the best scores a board keeps

  // printDebug: debug lines go to the log as info lines; otherwise they are only kept (a
  // headless run keeps its output for its results).
  LocalGameServices(std::filesystem::path leaderboardFile, SignInOutcome outcome, bool printDebug = false);

  void Initialize(const GameServicesConfiguration& configuration) override;
  void SetDebugLogging(bool on) override { debugLogging = on; }
  void Activate() override;
  bool IsSignedIn() const override { return signedIn; }
  void SignIn(Completion completion) override;
  void SubmitScore(std::string_view leaderboardId, std::int64_t score, Completion completion) override;
  void ShowLeaderboardUI(std::string_view leaderboardId) override;
  void ShowAchievementsUI() override;
  void Pump() override;

  void SetScreen(LeaderboardScreen* value) { screen = value; }
  LeaderboardScreen* Screen() const { return screen; }
  // The board's best scores, best first (ties: the earlier one first).
  std::vector<LeaderboardEntry> Ranked(std::string_view leaderboardId) const;
  const std::filesystem::path& File() const { return file; }
  const std::vector<std::string>& DebugLines() const { return debugLines; }

 private:
  struct Pending {
    std::uint64_t dueFrame = 0;
    Completion completion;
    bool success = false;
  };
  void Later(Completion completion, bool success);
  void Load();
  void Debug(const std::string& message);

  std::filesystem::path file;
  SignInOutcome outcome;
  bool debugLogging = false;
  bool printDebug = false;
  std::vector<std::string> debugLines;
  bool signedIn = false;
  bool loaded = false;
  bool writable = true;  // false when a damaged file could not be kept aside
  std::map<std::string, std::vector<LeaderboardEntry>, std::less<>> boards;
  std::vector<Pending> pending;
  LeaderboardScreen* screen = nullptr;
};

}  // namespace ovl
