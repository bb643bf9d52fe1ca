#pragma once
// The two folders a native run keeps its files in, made safe before anything reads them: the
// data folder (the save, the settings, the board, the analytics log) and the cache (the shared
// screenshot). Each must be a folder of the user running the game that nobody else can write
// to, and only one copy of the game writes the data folder at a time.

#include <filesystem>

#include "engine/Application.h"
#include "engine/Files.h"

namespace ovl {

// Fills app.persistentDataPath and app.temporaryCachePath (the given folders, else the
// platform's defaults), creates and checks both, and takes the data folder's lock into `lock`.
// The copy that holds it removes what a killed earlier run left behind (temporary files of
// ours); a copy that finds it held says so in one line and sets app.keepDataInMemory. Returns
// 0, or 1 after one line on stderr when a folder cannot be used.
int PrepareFolders(const std::filesystem::path& dataDir, const std::filesystem::path& cacheDir, ApplicationState& app,
                   FolderLock& lock);

}  // namespace ovl
