#pragma once
// The two numbers the game cares about: the score of the round in play (memory only) and the
// best score ever reached, saved in "info.dat" in the persistent data folder.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/PlayerData.h"

namespace ovl {

class DataManager {
 public:
  // The one store of this run, created with everything at its defaults on first use.
  static DataManager& Instance();

  void Initialize();
  bool Initialized() const { return initialized; }

  int CurrentScore() const { return currentScore; }
  void SetCurrentScore(int value) { currentScore = value; }
  int TopScore() const { return playerData ? playerData->TopScore() : 0; }
  void SetTopScore(int value) {
    if (playerData) playerData->SetTopScore(value);
  }
  const std::optional<PlayerData>& GetPlayerData() const { return playerData; }
  void SetPlayerData(std::optional<PlayerData> value) { playerData = value; }
  const std::filesystem::path& FileKeyPath() const { return fileKeyPath; }

  // Sets the current score to 0; the arguments have no effect.
  void PlayLevel(int speed, int tier, bool saveId);
  // Where a finished round's score goes. The services hub hands it over at set-up, so the store
  // needs to know nothing above it; without one a score is only saved.
  using ScoreReporter = std::function<void(int score)>;
  void SetScoreReporter(ScoreReporter reporter) { scoreReporter = std::move(reporter); }
  // End of a round: raise the best score, save, report the round's score.
  void CompleteLevel();
  void SubmitToLeaderBoad();
  void SaveData();
  void InvalidateData();
  std::optional<std::string> GetPlayerDataToString() const;
  std::optional<std::vector<std::uint8_t>> PlayerDataToBytes() const;

  static int GetCurrentTime();
  static bool HasRateFlag();
  static void SetRateFlag(bool hasrated);

 private:
  void Setup();
  void InitializePlayerLvlData() { playerData = PlayerData{}; }
  void readData(const std::filesystem::path& path);
  void writeData(const std::filesystem::path& path);
  // Moves a damaged save aside (info.dat.bad, info.dat.bad.1, ...) with one line saying so.
  void KeepAside(const std::filesystem::path& path, std::string_view what, const std::string& reason);

  std::filesystem::path fileKeyPath;
  std::optional<PlayerData> playerData;
  ScoreReporter scoreReporter;
  std::vector<std::uint8_t> saveBytes;  // the record as last written; its storage is kept
  int currentScore = 0;
  bool initialized = false;
  // Set when the save could not be read, or not moved aside: this launch never writes over it.
  bool leaveFileAlone = false;
};

}  // namespace ovl
