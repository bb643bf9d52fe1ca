#include "data/DataManager.h"

#include <chrono>
#include <memory>

#include "data/PlayerDataCodec.h"
#include "data/SettingsKeys.h"
#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/PlayerPrefs.h"

namespace ovl {

namespace {
// A save is one short record; anything this large is no save of ours.
constexpr std::size_t MAX_SAVE_BYTES = 1 << 20;
// The record as it is written: whether the tutorial was seen lives in the settings store, so
// the saved flag is always false, whatever an older file held.
PlayerData Saved(PlayerData record) {
  record.seenTutorial = false;
  return record;
}
}  // namespace

DataManager& DataManager::Instance() {
  // One store per engine, so each run (and each test) starts from a clean store, and a second
  // engine (a replay being watched) never touches the player's.
  return Engine::Current().RunState<DataManager>();
}

void DataManager::Initialize() { Setup(); }

void DataManager::Setup() {
  // Without a data folder the record lives in memory only.
  const std::filesystem::path& folder = Application::PersistentDataPath();
  fileKeyPath = folder.empty() ? std::filesystem::path() : folder / "info.dat";
  if (!fileKeyPath.empty()) readData(fileKeyPath);
  if (!playerData) {
    InitializePlayerLvlData();
    writeData(fileKeyPath);
  }
  currentScore = 0;
  initialized = true;
}

void DataManager::readData(const std::filesystem::path& path) {
  const auto read = ReadRegularFile(path, MAX_SAVE_BYTES);
  if (!read) {
    switch (read.Error().status) {
      case ReadStatus::Missing:
        break;
      case ReadStatus::NotRegularFile:
      case ReadStatus::Failed:
        // It may hold the best score yet; nothing this launch may write over it.
        leaveFileAlone = true;
        Log::Error("save file " + path.string() + " cannot be read (" + read.Error().reason +
                   "); playing from a fresh record, and the file is left as it is");
        break;
      case ReadStatus::TooLarge:
        KeepAside(path, "is no player record", "larger than " + std::to_string(MAX_SAVE_BYTES) + " bytes");
        break;
    }
    return;
  }
  const auto decoded = DecodePlayerData(*read);
  if (decoded) {
    playerData = *decoded;
    return;
  }
  const PlayerDataDecodeFailure& result = decoded.Error();
  switch (result.status) {
    case PlayerDataDecodeStatus::NotPlayerData:
      // Nothing to keep in an empty file (a first launch killed before its first save): it is
      // simply replaced by a fresh record, and nothing is said, as for no file at all.
      if (read->empty()) break;
      KeepAside(path, "holds no player record", result.reason);
      break;
    case PlayerDataDecodeStatus::Truncated:
      KeepAside(path, "is cut off", result.reason);
      break;
  }
}

void DataManager::KeepAside(const std::filesystem::path& path, std::string_view what, const std::string& reason) {
  if (Application::KeepsDataInMemory()) {
    // The copy of the game that holds the data folder judges its files; this one only reads.
    leaveFileAlone = true;
    Log::Error("save file " + path.string() + " " + std::string(what) + " (" + reason +
               "); another copy of the game holds the data folder, so it is left as it is");
    return;
  }
  // A fresh record replaces it, but its bytes are kept for whoever wants the old best back.
  const auto keptAs = MoveAside(path, ".bad");
  if (keptAs) {
    Log::Error("save file " + path.string() + " " + std::string(what) + " (" + reason + "); kept it as " +
               keptAs->string() + " and starting afresh");
    return;
  }
  leaveFileAlone = true;
  Log::Error("save file " + path.string() + " " + std::string(what) + " (" + reason + ") and could not be kept aside (" +
             keptAs.Error() + "); playing from a fresh record, and the file is left as it is");
}

void DataManager::writeData(const std::filesystem::path& path) {
  // Another copy holding the data folder writes it; this one keeps its best in memory, as does a
  // store with no folder at all.
  if (!playerData || leaveFileAlone || path.empty() || Application::KeepsDataInMemory()) return;
  EncodePlayerDataInto(Saved(*playerData), saveBytes);
  if (const Status written = WriteFileAtomic(path, std::span<const std::uint8_t>(saveBytes)); !written)
    Log::Error("could not save " + path.string() + " (" + written.Error() + "); what was on disk before is unchanged");
}

void DataManager::PlayLevel(int speed, int tier, bool saveId) {
  (void)speed;
  (void)tier;
  (void)saveId;
  currentScore = 0;
}

void DataManager::CompleteLevel() {
  if (currentScore > TopScore()) SetTopScore(currentScore);
  writeData(fileKeyPath);
  SubmitToLeaderBoad();
}

void DataManager::SubmitToLeaderBoad() {
  if (scoreReporter) scoreReporter(currentScore);
}

void DataManager::SaveData() { writeData(fileKeyPath); }
void DataManager::InvalidateData() { writeData(fileKeyPath); }

std::optional<std::vector<std::uint8_t>> DataManager::PlayerDataToBytes() const {
  if (!playerData) return std::nullopt;
  return EncodePlayerData(Saved(*playerData));
}

std::optional<std::string> DataManager::GetPlayerDataToString() const {
  const auto bytes = PlayerDataToBytes();
  if (!bytes) return std::nullopt;
  return Base64Encode(*bytes);
}

int DataManager::GetCurrentTime() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

bool DataManager::HasRateFlag() { return PlayerPrefs::GetInt(settings::RATE_FLAG, 0) == 1; }

void DataManager::SetRateFlag(bool hasrated) {
  PlayerPrefs::SetInt(settings::RATE_FLAG, hasrated ? 1 : 0);
  PlayerPrefs::Save();
}

}  // namespace ovl
