#include "data/DataManager.h"

#include <chrono>
#include <memory>

#include "data/PlayerDataCodec.h"
#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/PlayerPrefs.h"
#include "services/ServicesManager.h"

namespace ovl {

namespace {
// The record as it is written: whether the tutorial was seen lives in the settings store, so
// the saved flag is always false, whatever an older file held.
PlayerData Saved(PlayerData record) {
  record.seenTutorial = false;
  return record;
}
}  // namespace

DataManager& DataManager::Instance() {
  // One store per engine run, so each run (and each test) starts from a clean store.
  static std::unique_ptr<DataManager> instance;
  static std::uint64_t generation = 0;
  const std::uint64_t current = Engine::Current().Generation();
  if (!instance || generation != current) {
    instance = std::make_unique<DataManager>();
    generation = current;
  }
  return *instance;
}

void DataManager::Initialize() { Setup(); }

void DataManager::Setup() {
  fileKeyPath = Application::PersistentDataPath() / "info.dat";
  std::error_code ec;
  if (std::filesystem::exists(fileKeyPath, ec)) readData(fileKeyPath);
  if (!playerData) {
    InitializePlayerLvlData();
    writeData(fileKeyPath);
  }
  currentScore = 0;
  initialized = true;
}

void DataManager::readData(const std::filesystem::path& path) {
  std::string error;
  const auto bytes = ReadFileBytes(path, &error);
  if (!bytes) {
    // Unreadable: keep it for whoever wants to look, and start afresh rather than fail.
    MoveAside(path, ".bad");
    Log::Error("save file " + path.string() + " cannot be read (" + error + "); moved aside to info.dat.bad");
    return;
  }
  const PlayerDataDecodeResult result = DecodePlayerData(*bytes);
  switch (result.status) {
    case PlayerDataDecodeStatus::Ok:
      playerData = result.data;
      break;
    case PlayerDataDecodeStatus::NotPlayerData:
      // Not a record of ours: treated like a missing file and replaced by a fresh one.
      Log::Warning("save file " + path.string() + " holds no player record (" + result.reason + "); starting afresh");
      break;
    case PlayerDataDecodeStatus::Truncated:
      MoveAside(path, ".bad");
      Log::Error("save file " + path.string() + " is cut off (" + result.reason + "); moved aside to info.dat.bad");
      break;
  }
}

void DataManager::writeData(const std::filesystem::path& path) {
  if (!playerData) return;
  std::string error;
  if (!WriteFileAtomic(path, EncodePlayerData(Saved(*playerData)), &error))
    Log::Error("could not save " + path.string() + ": " + error);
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
  if (ServicesManager* services = ServicesManager::Instance()) services->ReportScore(currentScore);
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

bool DataManager::HasRateFlag() { return PlayerPrefs::GetInt("hasRated", 0) == 1; }

void DataManager::SetRateFlag(bool hasrated) {
  PlayerPrefs::SetInt("hasRated", hasrated ? 1 : 0);
  PlayerPrefs::Save();
}

}  // namespace ovl
