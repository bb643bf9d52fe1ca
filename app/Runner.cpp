#include "app/Runner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <thread>

#include "app/Autoplayer.h"
#include "app/GameScene.h"
#include "app/InputScript.h"
#include "app/PreviewScene.h"
#include "app/StateDump.h"
#include "engine/Application.h"
#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/SceneRenderer.h"
#include "engine/sdl/OffscreenTarget.h"
#include "engine/sdl/SdlMixerAudioDevice.h"
#include "engine/sdl/SdlWindow.h"
#include "engine/ui/UiSystem.h"
#include "game/GameController.h"
#include "platform/Deployment.h"
#include "platform/Platform.h"

namespace ovl {

namespace {

bool WriteDump(Engine& engine, const GameScene& scene, std::uint64_t frame, const std::filesystem::path& file) {
  std::string error;
  if (WriteFileAtomic(file, DumpState(engine, scene, frame).dump(2) + "\n", &error)) return true;
  Log::Error("could not write the state dump " + file.string() + ": " + error);
  return false;
}

bool WritePreviewDump(const PreviewScene& scene, std::uint64_t frame, const std::filesystem::path& file) {
  std::string error;
  if (WriteFileAtomic(file, scene.Dump(frame).dump(2) + "\n", &error)) return true;
  Log::Error("could not write the state dump " + file.string() + ": " + error);
  return false;
}

bool WriteScreenshot(RenderBackend& backend, const std::filesystem::path& file) {
  Image image;
  if (backend.ReadPixels(image) && SavePng(image, file)) return true;
  Log::Error("could not write the screenshot " + file.string());
  return false;
}

// The pointer of a tap or press goes down in one frame and up in the next.
struct PointerPlan {
  bool upPending = false;
  glm::vec2 position{0.0f};
};

void PressAt(FrameInput& input, PointerPlan& plan, glm::vec2 position) {
  if (plan.upPending) {
    input.pointerUp = true;  // the last press comes up first
  }
  input.pointerDown = true;
  input.pointerHeld = true;
  input.pointerPosition = position;
  plan.upPending = true;
  plan.position = position;
}

}  // namespace

std::filesystem::path FindAssetsDir() {
  // Relative to the program, never a path of the machine it was built on: assets/ beside it
  // (the build tree), one folder up (the tests and benchmarks of the build tree), and
  // ../share/ovalith once installed under a prefix.
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  const std::filesystem::path dir = ec ? std::filesystem::current_path(ec) : exe.parent_path();
  for (const std::filesystem::path& candidate :
       {dir / "assets", dir.parent_path() / "assets", dir.parent_path() / "share" / "ovalith"}) {
    if (std::filesystem::exists(candidate / "Fonts", ec)) return candidate;
  }
  return dir / "assets";
}

int Run(const RunOptions& options) {
  if (!options.headless && !SdlWindow::DisplayAvailable()) {
    std::fputs("ovalith: no display to open a window on; run it with --headless\n", stderr);
    return 1;
  }

  InputScript script;
  if (!options.inputScript.empty()) {
    std::string error;
    auto loaded = InputScript::Load(options.inputScript, error);
    if (!loaded) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 2;
    }
    script = std::move(*loaded);
  }

  const std::filesystem::path assets = options.assetsDir.empty() ? FindAssetsDir() : options.assetsDir;
  const std::filesystem::path fonts = assets / "Fonts";
  // The accounts this build talks to; without them there is no telling where a score goes.
  std::string deploymentError;
  if (!Deployment::Load(assets / "deployment.json", &deploymentError)) {
    std::fprintf(stderr, "ovalith: %s\n", deploymentError.c_str());
    return 1;
  }

  // The drawing targets outlive the engine: its texts give their textures back on the way out.
  std::unique_ptr<SdlWindow> window;
  std::unique_ptr<OffscreenTarget> offscreen;
  Engine engine;
  engine.app.persistentDataPath = options.dataDir.empty() ? DefaultDataDir() : options.dataDir;
  engine.app.temporaryCachePath = options.cacheDir.empty() ? DefaultCacheDir() : options.cacheDir;
  std::error_code ec;
  std::filesystem::create_directories(engine.app.persistentDataPath, ec);
  std::filesystem::create_directories(engine.app.temporaryCachePath, ec);
  const std::uint64_t seed =
      options.seed.value_or(static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  engine.random.Seed(seed);
  engine.prefs = std::make_unique<Prefs>(engine.app.persistentDataPath / "settings.json");
  engine.prefs->Load();
  engine.ui = std::make_unique<UiSystem>(engine.scene);

  RenderBackend* backend = nullptr;
  std::string error;
  if (options.headless) {
    offscreen = OffscreenTarget::Create(options.width, options.height, fonts, &error);
    if (!offscreen) {
      std::fprintf(stderr, "ovalith: cannot draw offscreen: %s\n", error.c_str());
      return 1;
    }
    backend = &offscreen->Renderer();
    engine.audio = std::make_unique<SilentAudioDevice>(assets);
  } else {
    window = SdlWindow::Create(options.width, options.height, options.preview ? "Ovalith preview" : "Ovalith", fonts,
                               &error);
    if (!window) {
      std::fprintf(stderr, "ovalith: cannot open a window: %s\n", error.c_str());
      return 1;
    }
    backend = &window->Renderer();
    if (auto mixer = SdlMixerAudioDevice::Create(assets, &error)) {
      engine.audio = std::move(mixer);
    } else {
      Log::Warning("no sound: " + error);
      engine.audio = std::make_unique<SilentAudioDevice>(assets);
    }
  }
  engine.SetScreenSize(backend->Width(), backend->Height());
  engine.screenTarget = backend;
  Platform::Install(Platform::Local(options.headless ? PlatformKind::Headless : PlatformKind::Desktop));

  // One of the two: the game, or the mesh preview.
  std::unique_ptr<GameScene> game;
  std::unique_ptr<PreviewScene> preview;
  if (options.preview) {
    preview = std::make_unique<PreviewScene>(engine);
  } else {
    game = std::make_unique<GameScene>(engine);
  }
  const std::map<std::string, GameObject*>& controls = game ? game->Controls() : preview->Controls();
  Camera& camera = game ? game->MainCamera() : preview->MainCamera();
  auto controlCentre = [&](const std::string& name) {
    const auto it = controls.find(name);
    return it != controls.end() ? engine.ui->ScreenRect(*it->second).Center() : glm::vec2(0.0f);
  };
  auto dump = [&](std::uint64_t frame, const std::filesystem::path& file) {
    return game ? WriteDump(engine, *game, frame, file) : WritePreviewDump(*preview, frame, file);
  };
  if (!script.CheckControls(controls, error) || !script.CheckTaps(backend->Width(), backend->Height(), error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }

  const double fixedDt = options.fixedDt.value_or(options.headless ? 1.0 / 60.0 : 0.0);
  const std::optional<std::uint64_t> frameLimit =
      options.frames ? options.frames : (options.headless ? std::optional<std::uint64_t>(600) : std::nullopt);
  SceneRenderer renderer;
  Autoplayer autoplayer;
  PointerPlan pointer;
  std::size_t nextEvent = 0;
  bool quit = false;
  auto last = std::chrono::steady_clock::now();
  FrameInput windowInput;

  std::uint64_t lastFrame = 0;
  bool wroteAll = true;  // every dump and screenshot asked for reached its file
  for (std::uint64_t frame = 0; !quit && (!frameLimit || frame < *frameLimit); ++frame) {
    lastFrame = frame;
    FrameInput input;
    if (window) {
      window->PollInput(windowInput);
      if (window->Paused() && !windowInput.quitRequested) {
        // Minimised or in the background: the game waits, and game time stands still.
        window->WaitWhilePaused(windowInput);
        last = std::chrono::steady_clock::now();
      }
      input = windowInput;
    }
    input.pointerPosition = pointer.upPending ? pointer.position : input.pointerPosition;
    if (pointer.upPending) {
      input.pointerUp = true;
      input.pointerHeld = false;
      pointer.upPending = false;
    }

    std::vector<const ScriptEvent*> endOfFrame;
    const glm::vec2 centre{backend->Width() * 0.5f, backend->Height() * 0.5f};
    for (; nextEvent < script.events.size() && script.events[nextEvent].frame <= frame; ++nextEvent) {
      const ScriptEvent& e = script.events[nextEvent];
      if (e.frame < frame) continue;
      switch (e.kind) {
        case ScriptEvent::Kind::Tap:
          PressAt(input, pointer, e.hasPosition ? glm::vec2{e.x, e.y} : centre);
          break;
        case ScriptEvent::Kind::Press:
          PressAt(input, pointer, controlCentre(e.argument));
          break;
        case ScriptEvent::Kind::Back:
          input.backDown = true;
          break;
        case ScriptEvent::Kind::Screenshot:
          engine.WantFrameDrawn();
          [[fallthrough]];
        case ScriptEvent::Kind::Dump:
        case ScriptEvent::Kind::Quit:
          endOfFrame.push_back(&e);
          break;
      }
    }
    if (options.autoplay && game && !input.pointerDown) {
      if (auto action = autoplayer.Decide(*game, engine.time.time)) {
        const glm::vec2 at = action->kind == AutoplayAction::Kind::Press ? controlCentre(action->control) : centre;
        PressAt(input, pointer, at);
      }
    }

    float dt = static_cast<float>(fixedDt);
    const auto frameStart = std::chrono::steady_clock::now();
    if (fixedDt <= 0.0) {
      // A long stall (a debugger, a dragged window) counts as one ordinary frame.
      dt = std::min(0.1f, std::chrono::duration<float>(frameStart - last).count());
    }
    last = frameStart;
    if (window && window->FullScreen() != engine.app.fullScreen) window->SetFullScreen(engine.app.fullScreen);
    engine.SetScreenSize(backend->Width(), backend->Height());
    engine.BeginFrame(input, dt);
    engine.Update();
    const bool lastOfRun = (frameLimit && frame + 1 >= *frameLimit) ||
                           std::any_of(endOfFrame.begin(), endOfFrame.end(),
                                       [](const ScriptEvent* e) { return e->kind == ScriptEvent::Kind::Quit; });
    if ((lastOfRun || engine.app.quitRequested) && !options.screenshot.empty()) engine.WantFrameDrawn();
    bool drawn = window || options.drawEveryFrame || engine.FrameDrawWanted();
    if (drawn) renderer.Draw(engine, &camera, *backend);
    engine.EndFrame();
    const bool finalFrame = lastOfRun || engine.app.quitRequested;
    // A quit asked for at the end of the frame: the last picture is drawn now.
    if (finalFrame && !drawn && !options.screenshot.empty()) {
      renderer.Draw(engine, &camera, *backend);
      drawn = true;
    }

    for (const ScriptEvent* e : endOfFrame) {
      if (e->kind == ScriptEvent::Kind::Dump) wroteAll &= dump(frame, e->argument);
      if (e->kind == ScriptEvent::Kind::Screenshot) wroteAll &= WriteScreenshot(*backend, e->argument);
      if (e->kind == ScriptEvent::Kind::Quit) quit = true;
    }
    // The screenshot must be read before presenting; the dump is written once the loop is done.
    if (!options.screenshot.empty() && finalFrame) wroteAll &= WriteScreenshot(*backend, options.screenshot);
    if (drawn) backend->EndFrame();
    if (engine.app.quitRequested) quit = true;

    if (window) {
      // Pace to the target frame rate when vsync does not.
      const int fps = std::max(1, engine.app.targetFrameRate);
      const auto budget = std::chrono::duration<double>(1.0 / fps);
      const auto spent = std::chrono::steady_clock::now() - frameStart;
      if (spent < budget) std::this_thread::sleep_for(budget - spent);
    }
  }

  if (!options.dumpState.empty()) wroteAll &= dump(lastFrame, options.dumpState);
  engine.prefs->Flush();
  return wroteAll ? 0 : EXIT_OUTPUT_NOT_WRITTEN;
}

}  // namespace ovl
