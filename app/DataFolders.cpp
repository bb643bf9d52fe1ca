/*
 * Settles where a run keeps its files, then decides whether this copy may write them. Paths are
 * chosen first, both folders are prepared next, and the lock is taken last, inside a data folder
 * already known to be usable. Only an unusable folder stops the start; trouble with the lock does
 * not.
 */
#include "app/DataFolders.h"

#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/Log.h"

namespace ovl {

namespace {

// The files the game writes whole (through a temporary file beside them), by folder.
constexpr std::array<std::string_view, 5> DATA_FILES = {"info.dat", "settings.json", "leaderboard.json", "account.json",
                                                        "online-board.json"};
constexpr std::array<std::string_view, 1> CACHE_FILES = {"screenshot.jpg"};

// The precision argument bounds the print, as a string_view need not end in a null. The result is
// the caller's exit value.
int Refuse(std::string_view what, const std::string& reason) {
  std::fprintf(stderr, "ovalith: %.*s: %s\n", static_cast<int>(what.size()), what.data(), reason.c_str());
  return 1;
}

}  // namespace

int PrepareFolders(const std::filesystem::path& dataDir, const std::filesystem::path& cacheDir, ApplicationState& app,
                   FolderLock& lock) {
  if (dataDir.empty()) {
    const Result<std::filesystem::path> folder = DefaultDataDir();
    if (!folder) {
      std::fprintf(stderr, "ovalith: %s\n", folder.Error().c_str());
      return 1;
    }
    app.persistentDataPath = *folder;
  } else {
    app.persistentDataPath = dataDir;
  }
  app.temporaryCachePath = cacheDir.empty() ? DefaultCacheDir() : cacheDir;
  if (const Status prepared = PrepareOwnFolder(app.persistentDataPath); !prepared)
    return Refuse("data folder", prepared.Error());
  if (const Status prepared = PrepareOwnFolder(app.temporaryCachePath); !prepared)
    return Refuse("cache folder", prepared.Error());

  const Result<FolderLock::Outcome> locked = lock.Take(app.persistentDataPath);
  if (!locked) {
    // An error here means the lock could not be tried, which differs from finding it held. Saving
    // stays on, but the clean-up below is skipped because another copy may be writing.
    Log::Warning(locked.Error() + "; playing on without the lock");
    return 0;
  }
  switch (*locked) {
    case FolderLock::Outcome::Held:
      // Nobody else writes here now: what a killed run left half-written can go.
      RemoveStaleTemporaryFiles(app.persistentDataPath, DATA_FILES);
      RemoveStaleTemporaryFiles(app.temporaryCachePath, CACHE_FILES);
      break;
    case FolderLock::Outcome::HeldElsewhere:
      // Still a success: the run goes on, and the other copy's temporary files are left alone.
      app.keepDataInMemory = true;
      Log::Warning("another copy of the game is using the data folder '" + app.persistentDataPath.string() +
                   "'; this one plays on without saving anything");
      break;
  }
  return 0;
}

}  // namespace ovl
