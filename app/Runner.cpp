#include "app/Runner.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <thread>

#include <sys/resource.h>

#include "app/Autoplayer.h"
#include "app/GameScene.h"
#include "app/InputScript.h"
#include "app/Invariants.h"
#include "app/Monkey.h"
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

namespace ovl {

namespace {

bool WriteDump(Engine& engine, const GameScene& scene, std::uint64_t frame, const std::filesystem::path& file) {
  std::string error;
  if (WriteFileAtomic(file, DumpState(engine, scene, frame).dump(2) + "\n", &error)) return true;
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

// The summary a soak run reads: frames, rounds, the highest score and the peak memory.
void PrintSoakSummary(std::uint64_t frames, const InvariantChecker& checker) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("invariants held: frames %llu, rounds %llu, highest score %d, pool copies %d, peak memory %ld KiB\n",
              static_cast<unsigned long long>(frames), static_cast<unsigned long long>(checker.RoundsEnded()),
              checker.HighestScore(), checker.PeakPoolCopies(), usage.ru_maxrss);
  std::fflush(stdout);
}

}  // namespace

std::filesystem::path FindAssetsDir() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const std::filesystem::path beside = exe.parent_path() / "assets";
    if (std::filesystem::exists(beside / "Fonts", ec)) return beside;
  }
  return OVALITH_BUILD_ASSETS_DIR;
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
    window = SdlWindow::Create(options.width, options.height, "Ovalith", fonts, &error);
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
  engine.ui->SetScreenSize(backend->Width(), backend->Height());

  GameScene scene(engine);
  if (!script.CheckControls(scene.Controls(), error) || !script.CheckTaps(backend->Width(), backend->Height(), error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }

  const double fixedDt = options.fixedDt.value_or(options.headless ? 1.0 / 60.0 : 0.0);
  const std::optional<std::uint64_t> frameLimit =
      options.frames ? options.frames : (options.headless ? std::optional<std::uint64_t>(600) : std::nullopt);
  // No limit (a window) is as good as endless.
  const std::uint64_t frameCount = frameLimit.value_or(UINT64_MAX);
  SceneRenderer renderer;
  Autoplayer autoplayer;
  std::optional<Monkey> monkey;
  if (options.monkeyRate) monkey.emplace(*options.monkeyRate, seed);
  InvariantChecker checker;
  PointerPlan pointer;
  std::size_t nextEvent = 0;
  bool quit = false;
  auto last = std::chrono::steady_clock::now();
  FrameInput windowInput;

  std::uint64_t lastFrame = 0;
  bool wroteAll = true;  // every dump and screenshot asked for reached its file
  bool invariantBroken = false;
  for (std::uint64_t frame = 0; !quit && frame < frameCount; ++frame) {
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
          PressAt(input, pointer, engine.ui->ScreenRect(*scene.Control(e.argument)).Center());
          break;
        case ScriptEvent::Kind::Back:
          input.backDown = true;
          break;
        case ScriptEvent::Kind::Dump:
        case ScriptEvent::Kind::Screenshot:
        case ScriptEvent::Kind::Quit:
          endOfFrame.push_back(&e);
          break;
      }
    }
    if (monkey) {
      const auto event = monkey->Next(fixedDt > 0.0 ? fixedDt : 1.0 / 60.0, backend->Width(), backend->Height(),
                                      scene.Controls());
      if (event && event->kind == MonkeyEvent::Kind::Back) input.backDown = true;
      if (event && event->kind != MonkeyEvent::Kind::Back && !input.pointerDown) {
        GameObject* control = event->kind == MonkeyEvent::Kind::Press ? scene.Control(event->control) : nullptr;
        PressAt(input, pointer, control != nullptr ? engine.ui->ScreenRect(*control).Center() : event->position);
      }
    }
    if (options.autoplay && !input.pointerDown) {
      if (auto action = autoplayer.Decide(scene, engine.time.time)) {
        const glm::vec2 at = action->kind == AutoplayAction::Kind::Press
                                 ? engine.ui->ScreenRect(*scene.Control(action->control)).Center()
                                 : centre;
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
    engine.ui->SetScreenSize(backend->Width(), backend->Height());
    engine.BeginFrame(input, dt);
    engine.Update();
    renderer.Draw(engine, &scene.MainCamera(), *backend);
    engine.EndFrame();
    if (options.checkInvariants) {
      if (const auto broken = checker.Check(engine, scene)) {
        std::fprintf(stderr, "ovalith: frame %llu broke an invariant: %s\n", static_cast<unsigned long long>(frame),
                     broken->c_str());
        invariantBroken = true;
        quit = true;
        continue;
      }
    }

    for (const ScriptEvent* e : endOfFrame) {
      if (e->kind == ScriptEvent::Kind::Dump) wroteAll &= WriteDump(engine, scene, frame, e->argument);
      if (e->kind == ScriptEvent::Kind::Screenshot) wroteAll &= WriteScreenshot(*backend, e->argument);
      if (e->kind == ScriptEvent::Kind::Quit) quit = true;
    }
    // The screenshot must be read before presenting; the dump is written once the loop is done.
    if (!options.screenshot.empty()) {
      const bool finalFrame = quit || engine.app.quitRequested || frame + 1 >= frameCount;
      if (finalFrame) wroteAll &= WriteScreenshot(*backend, options.screenshot);
    }
    backend->EndFrame();
    if (engine.app.quitRequested) quit = true;

    if (window) {
      // Pace to the target frame rate when vsync does not.
      const int fps = std::max(1, engine.app.targetFrameRate);
      const auto budget = std::chrono::duration<double>(1.0 / fps);
      const auto spent = std::chrono::steady_clock::now() - frameStart;
      if (spent < budget) std::this_thread::sleep_for(budget - spent);
    }
  }

  // A broken run is stopped where it broke; nothing is written after it.
  if (invariantBroken) return EXIT_INVARIANT_BROKEN;
  if (!options.dumpState.empty()) wroteAll &= WriteDump(engine, scene, lastFrame, options.dumpState);
  engine.prefs->Flush();
  if (options.checkInvariants) PrintSoakSummary(lastFrame + 1, checker);
  return wroteAll ? 0 : EXIT_OUTPUT_NOT_WRITTEN;
}

}  // namespace ovl
