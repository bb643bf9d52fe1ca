#pragma once
// Opening the engine for a run, the same for the window, the page, the headless runner, the
// tests, the benchmark and the replay verifier: the data and cache folders, the random seed, the
// settings store, the sound, the UI and the outside services.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "engine/Audio.h"
#include "platform/Platform.h"

namespace ovl {

class Engine;
class Prefs;
class RenderBackend;

struct EngineSetup {
  // The data folder (made when missing). None: the save, the settings and the outside services
  // live in memory, and nothing is written or reported anywhere.
  std::optional<std::filesystem::path> dataDir;
  std::filesystem::path cacheDir;  // made when missing; empty: none
  std::uint64_t seed = 0;
  // The sound: a device of the caller's (a window's mixer), or none for silent players that keep
  // their state against game time, with the clips' lengths read from assetsDir.
  std::unique_ptr<AudioDevice> audio;
  std::filesystem::path assetsDir;
  // With a data folder, this machine's local services are installed for the run; without this,
  // the first use installs the headless ones (a test may install its fakes first).
  std::optional<PlatformKind> platform;
  // Run on the settings store once it is read, before anything of the game exists.
  std::function<void(Prefs&)> presets;
  // What the frames are drawn into, and so the screen's size; none: a screen of width x height.
  RenderBackend* screen = nullptr;
  int width = 540;
  int height = 960;
};

// Opens `engine` for a run; the scene is built on it next.
void OpenEngine(Engine& engine, EngineSetup setup);

}  // namespace ovl
