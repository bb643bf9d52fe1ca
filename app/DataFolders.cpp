#include "app/DataFolders.h"

#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/Log.h"

namespace ovl {

namespace {

// The files the game writes whole (through a temporary file beside them), by folder.
constexpr std::array<std::string_view, 3> DATA_FILES = {"info.dat", "settings.json", "leaderboard.json"};
constexpr std::array<std::string_view, 1> CACHE_FILES = {"screenshot.jpg"};

int Refuse(std::string_view what, const std::string& reason) {
  std::fprintf(stderr, "ovalith: %.*s: %s\n", static_cast<int>(what.size()), what.data(), reason.c_str());
  return 1;
}

}  // namespace

int PrepareFolders(const std::filesystem::path& dataDir, const std::filesystem::path& cacheDir, ApplicationState& app,
                   FolderLock& lock) {
  std::string error;
  app.persistentDataPath = dataDir.empty() ? DefaultDataDir(&error) : dataDir;
  if (app.persistentDataPath.empty()) {
    std::fprintf(stderr, "ovalith: %s\n", error.c_str());
    return 1;
  }
  app.temporaryCachePath = cacheDir.empty() ? DefaultCacheDir() : cacheDir;
  if (!PrepareOwnFolder(app.persistentDataPath, &error)) return Refuse("data folder", error);
  if (!PrepareOwnFolder(app.temporaryCachePath, &error)) return Refuse("cache folder", error);

  switch (lock.Take(app.persistentDataPath, &error)) {
    case FolderLock::Outcome::Held:
      // Nobody else writes here now: what a killed run left half-written can go.
      RemoveStaleTemporaryFiles(app.persistentDataPath, DATA_FILES);
      RemoveStaleTemporaryFiles(app.temporaryCachePath, CACHE_FILES);
      break;
    case FolderLock::Outcome::HeldElsewhere:
      app.keepDataInMemory = true;
      Log::Warning("another copy of the game is using the data folder '" + app.persistentDataPath.string() +
                   "'; this one plays on without saving anything");
      break;
    case FolderLock::Outcome::Failed:
      Log::Warning(error + "; playing on without the lock");
      break;
  }
  return 0;
}

}  // namespace ovl
