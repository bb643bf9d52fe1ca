/*
 * Fills in an engine from one setup, taken by value so that the sound device can be moved out of
 * it. Paths and seed come first, then settings, sound, UI, screen and services.
 */
#include "app/EngineSetup.h"

#include <system_error>

#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/Prefs.h"
#include "engine/RenderBackend.h"
#include "engine/ui/UiSystem.h"
#include "platform/QuietServices.h"

namespace ovl {

void OpenEngine(Engine& engine, EngineSetup setup) {
  std::error_code ec;
  engine.app.persistentDataPath = setup.dataDir.value_or(std::filesystem::path());
  engine.app.temporaryCachePath = setup.cacheDir;
  if (setup.dataDir) std::filesystem::create_directories(*setup.dataDir, ec);
  if (!setup.cacheDir.empty()) std::filesystem::create_directories(setup.cacheDir, ec);
  engine.random.Seed(setup.seed);
  engine.prefs = std::make_unique<Prefs>(setup.dataDir ? *setup.dataDir / "settings.json" : std::filesystem::path());
  engine.prefs->Load();
  // After Load, so a preset overrides the value read from the file.
  if (setup.presets) setup.presets(*engine.prefs);
  engine.audio = setup.audio ? std::move(setup.audio) : std::make_unique<SilentAudioDevice>(setup.assetsDir);
  engine.ui = std::make_unique<UiSystem>(engine.scene);
  if (setup.screen != nullptr) {
    engine.SetScreenSize(setup.screen->Width(), setup.screen->Height());
    engine.screenTarget = setup.screen;
  } else {
    engine.SetScreenSize(setup.width, setup.height);
  }
  // Having no data folder outranks setup.platform: the quiet services are installed even when a
  // platform is given.
  if (!setup.dataDir) {
    Platform::Install(QuietServices());
  } else if (setup.platform) {
    Platform::Install(Platform::Local(*setup.platform));
  }
}

}  // namespace ovl
