#include "app/Runner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <thread>

#include <sys/resource.h>

#include "app/Autoplayer.h"
#include "app/DataFolders.h"
#include "app/EngineSetup.h"
#include "app/GameScene.h"
#include "app/InputScript.h"
#include "app/Invariants.h"
#include "app/Monkey.h"
#include "app/PreviewScene.h"
#include "app/RecorderRounds.h"
#include "app/StateDump.h"
#include "engine/Application.h"
#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/Excerpt.h"
#include "engine/Files.h"
#include "engine/FrameStep.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/SceneRenderer.h"
#include "engine/sdl/OffscreenTarget.h"
#include "engine/sdl/QuietLibraries.h"
#include "engine/sdl/SdlMixerAudioDevice.h"
#include "engine/sdl/SdlWindow.h"
#include "engine/ui/UiSystem.h"
#include "game/GameController.h"
#include "platform/Deployment.h"
#include "platform/HttpTransport.h"
#include "platform/OnlineGameServices.h"
#include "platform/Platform.h"
#include "app/SceneParts.h"
#include "engine/ui/Ui.h"
#include "app/ReplayPlayback.h"
#include "app/ReplayWatch.h"
#include "replay/ReplayRecorder.h"
#include "app/ReplayVerifier.h"
#include "app/VerifyCommand.h"

namespace ovl {

namespace {

bool WriteDump(Engine& engine, const GameScene& scene, std::uint64_t frame, const std::filesystem::path& file) {
  const Status written = WriteOutputFile(file, DumpState(engine, scene, frame).dump(2) + "\n");
  if (!written) Log::Error("could not write the state dump " + file.string() + ": " + written.Error());
  return written.Ok();
}

bool WritePreviewDump(const PreviewScene& scene, std::uint64_t frame, const std::filesystem::path& file) {
  const Status written = WriteOutputFile(file, scene.Dump(frame).dump(2) + "\n");
  if (!written) Log::Error("could not write the state dump " + file.string() + ": " + written.Error());
  return written.Ok();
}

bool WriteScreenshot(RenderBackend& backend, const std::filesystem::path& file) {
  Image image;
  if (!backend.ReadPixels(image)) {
    Log::Error("could not write the screenshot " + file.string());
    return false;
  }
  const Status saved = SavePng(image, file);
  if (!saved) Log::Error("could not write the screenshot " + file.string() + ": " + saved.Error());
  return saved.Ok();
}

}  // namespace

namespace {

// What a run holds from start to end. The drawing targets outlive the engine: its texts give
// their textures back on the way out.
struct Session {
  FolderLock dataLock;  // held until the very end, after the last save
  std::unique_ptr<SdlWindow> window;
  std::unique_ptr<OffscreenTarget> offscreen;
  Engine engine;
  RenderBackend* backend = nullptr;
};

// One of the two: the game, or the mesh preview.
struct SceneChoice {
  std::unique_ptr<GameScene> game;
  std::unique_ptr<PreviewScene> preview;

  const std::map<std::string, GameObject*>& Controls() const { return game ? game->Controls() : preview->Controls(); }
  Camera& MainCamera() { return game ? game->MainCamera() : preview->MainCamera(); }
  bool Dump(Engine& engine, std::uint64_t frame, const std::filesystem::path& file) const {
    return game ? WriteDump(engine, *game, frame, file) : WritePreviewDump(*preview, frame, file);
  }
};

// Where the frame loop is between frames.
struct LoopState {
  PressThenRelease pointer;
  Autoplayer autoplayer;
  std::optional<Monkey> monkey;  // --monkey: random taps, presses and back keys from the seed
  InvariantChecker checker;      // --check-invariants
  bool invariantBroken = false;
  std::size_t nextEvent = 0;
  bool quit = false;
  bool wroteAll = true;  // every dump and screenshot asked for reached its file
  std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
  FrameInput windowInput;
};

// Reads the input script, if any; 0, or the exit status of a bad one.
int LoadScript(const RunOptions& options, InputScript& script) {
  if (options.inputScript.empty()) return 0;
  auto loaded = InputScript::Load(options.inputScript);
  if (!loaded) {
    std::fprintf(stderr, "%s\n", loaded.Error().c_str());
    return 2;
  }
  script = std::move(*loaded);
  return 0;
}

// The drawing target and the audio device (offscreen and silent headless, else a window and the
// mixer, silent when there is no sound device), then the engine on them. 0, or the exit status
// when nothing can draw.
int OpenBackends(const RunOptions& options, const std::filesystem::path& assets, std::uint64_t seed, Session& session,
                 bool watchingReplay = false) {
  const std::filesystem::path fonts = assets / "Fonts";
  EngineSetup setup;
  std::string error;
  if (options.headless) {
    session.offscreen = OffscreenTarget::Create(options.width, options.height, fonts, &error);
    if (!session.offscreen) {
      std::fprintf(stderr, "ovalith: cannot draw offscreen: %s\n", PrintableLine(error).c_str());
      return 1;
    }
    session.backend = &session.offscreen->Renderer();
  } else {
    session.window = SdlWindow::Create(options.width, options.height, options.preview ? "Ovalith preview" : "Ovalith",
                                       fonts, &error);
    if (!session.window) {
      std::fprintf(stderr, "ovalith: cannot open a window: %s\n", PrintableLine(error).c_str());
      return 1;
    }
    session.backend = &session.window->Renderer();
    if (auto mixer = SdlMixerAudioDevice::Create(assets, &error)) {
      setup.audio = std::move(mixer);
    } else {
      Log::Warning("no sound: " + error);
    }
  }
  // Watching a replay touches no saved data: settings and the save in memory, quiet services,
  // and Play begins a round at once, as it did in the round.
  // Otherwise the folders are the ones made safe (and locked) before the engine opens.
  if (watchingReplay) {
    setup.presets = [](Prefs& prefs) { prefs.SetInt("first_play", 1); };
  } else {
    setup.dataDir = session.engine.app.persistentDataPath;
    setup.cacheDir = session.engine.app.temporaryCachePath;
  }
  setup.seed = seed;
  setup.assetsDir = assets;
  setup.platform = options.headless ? PlatformKind::Headless : PlatformKind::Desktop;
  setup.screen = session.backend;
  OpenEngine(session.engine, std::move(setup));
  return 0;
}

SceneChoice ChooseScene(const RunOptions& options, Engine& engine) {
  SceneChoice choice;
  if (options.preview) {
    choice.preview = std::make_unique<PreviewScene>(engine);
  } else {
    choice.game = std::make_unique<GameScene>(engine);
  }
  return choice;
}

glm::vec2 ControlCentre(Engine& engine, const SceneChoice& scene, const std::string& name) {
  const auto& controls = scene.Controls();
  const auto it = controls.find(name);
  return it != controls.end() ? engine.ui->ScreenRect(*it->second).Center() : glm::vec2(0.0f);
}

// The input of one frame: the window's, the release of last frame's press, the script's events
// of this frame and the autoplayer's tap. Returns the script events that run once it is drawn.
std::vector<const ScriptEvent*> GatherInput(const RunOptions& options, Session& session, const SceneChoice& scene,
                                            const InputScript& script, std::uint64_t frame, LoopState& loop,
                                            FrameInput& input) {
  if (session.window) {
    session.window->PollInput(loop.windowInput);
    if (session.window->Paused() && !loop.windowInput.quitRequested) {
      // Minimised or in the background: the game waits, and game time stands still.
      session.window->WaitWhilePaused(loop.windowInput);
      loop.last = std::chrono::steady_clock::now();
    }
    input = loop.windowInput;
  }
  PressThenRelease& pointer = loop.pointer;
  pointer.Release(input);

  std::vector<const ScriptEvent*> endOfFrame;
  const glm::vec2 centre{session.backend->Width() * 0.5f, session.backend->Height() * 0.5f};
  for (; loop.nextEvent < script.events.size() && script.events[loop.nextEvent].frame <= frame; ++loop.nextEvent) {
    // An event whose frame has gone can only be a line from a pipe that reached a window late:
    // it happens now.
    const ScriptEvent& e = script.events[loop.nextEvent];
    switch (e.kind) {
      case ScriptEvent::Kind::Tap:
        pointer.Press(input, e.hasPosition ? glm::vec2{e.x, e.y} : centre);
        break;
      case ScriptEvent::Kind::Press:
        pointer.Press(input, ControlCentre(session.engine, scene, e.argument));
        input.pointerNamed = true;  // meant for that control: its guard lets it through
        break;
      case ScriptEvent::Kind::Back:
        input.backDown = true;
        break;
      case ScriptEvent::Kind::Type:
      case ScriptEvent::Kind::Key:
        AddTyping(e, input);
        break;
      case ScriptEvent::Kind::Screenshot:
        session.engine.WantFrameDrawn();
        [[fallthrough]];
      case ScriptEvent::Kind::Dump:
      case ScriptEvent::Kind::Quit:
        endOfFrame.push_back(&e);
        break;
    }
  }
  if (loop.monkey) {
    const auto event = loop.monkey->Next(options.fixedDt.value_or(1.0 / 60.0), session.backend->Width(),
                                         session.backend->Height(), scene.Controls());
    if (event && event->kind == MonkeyEvent::Kind::Back) input.backDown = true;
    if (event && event->kind != MonkeyEvent::Kind::Back && !input.pointerDown) {
      pointer.Press(input, event->kind == MonkeyEvent::Kind::Press ? ControlCentre(session.engine, scene, event->control)
                                                                    : event->position);
    }
  }
  if (options.autoplay && scene.game && !input.pointerDown) {
    if (auto action = loop.autoplayer.Decide(*scene.game, session.engine.time.time)) {
      const glm::vec2 at = action->kind == AutoplayAction::Kind::Press
                               ? ControlCentre(session.engine, scene, action->control)
                               : centre;
      pointer.Press(input, at);
    }
  }
  return endOfFrame;
}

// The script's dumps, screenshots and quit of this frame, and the final screenshot; read before
// the frame is presented.
void WriteEndOfFrame(const RunOptions& options, Session& session, const SceneChoice& scene,
                     const std::vector<const ScriptEvent*>& endOfFrame, std::uint64_t frame, bool finalFrame,
                     LoopState& loop) {
  for (const ScriptEvent* e : endOfFrame) {
    if (e->kind == ScriptEvent::Kind::Dump) loop.wroteAll &= scene.Dump(session.engine, frame, e->argument);
    if (e->kind == ScriptEvent::Kind::Screenshot) loop.wroteAll &= WriteScreenshot(*session.backend, e->argument);
    if (e->kind == ScriptEvent::Kind::Quit) loop.quit = true;
  }
  // The screenshot must be read before presenting; the dump is written once the loop is done.
  if (!options.screenshot.empty() && finalFrame) loop.wroteAll &= WriteScreenshot(*session.backend, options.screenshot);
}

std::uint64_t EntropySeed() {
  std::random_device entropy;
  return (static_cast<std::uint64_t>(entropy()) << 32) ^ entropy();
}

// Pace to the target frame rate when vsync does not.
void PaceFrame(const Engine& engine, std::chrono::steady_clock::time_point frameStart) {
  const int fps = std::max(1, engine.app.targetFrameRate);
  const auto budget = std::chrono::duration<double>(1.0 / fps);
  const auto spent = std::chrono::steady_clock::now() - frameStart;
  if (spent < budget) std::this_thread::sleep_for(budget - spent);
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

// The last dump, the settings to disk, and the exit status.
int Finish(const RunOptions& options, Session& session, const SceneChoice& scene, std::uint64_t lastFrame,
           LoopState& loop, bool dumpWritten = false) {
  // A broken run is stopped where it broke; nothing is written after it.
  if (loop.invariantBroken) return EXIT_INVARIANT_BROKEN;
  // What is on its way to the online board gets the read timeout at most; the queue on disk
  // keeps what has not arrived by then. The last dump shows what is left.
  Platform::GameServices().Finish(HttpLimits{}.read);
  if (options.checkInvariants) PrintSoakSummary(lastFrame + 1, loop.checker);
  if (!options.dumpState.empty() && !dumpWritten) loop.wroteAll &= scene.Dump(session.engine, lastFrame, options.dumpState);
  session.engine.prefs->Flush();
  return loop.wroteAll ? 0 : EXIT_OUTPUT_NOT_WRITTEN;
}


// Headless, a frame is drawn only when something reads it: a script screenshot, the last frame
// for --screenshot, a routine waiting for the end of the frame (a share capture). A window draws
// every frame. Drawing is a pure function of the scene, so either way a picture of a frame is
// the same.
FrameDrawing Drawing(const RunOptions& options, Session& session, SceneRenderer& renderer, SceneChoice& scene) {
  FrameDrawing drawing;
  RenderBackend& backend = *session.backend;
  drawing.draw = [&session, &renderer, &scene, &backend] {
    renderer.Draw(session.engine, &scene.MainCamera(), backend);
  };
  drawing.screen = &backend;
  drawing.everyFrame = session.window != nullptr || options.drawEveryFrame;
  drawing.whenQuitting = !options.screenshot.empty();
  return drawing;
}

// --replay: the replay's frames at their own times, with its drops and decisions; the script
// only dumps, takes screenshots and quits. Escape or a tap in the window ends it.
int RunReplay(const RunOptions& options, const InputScript& script, const std::filesystem::path& assets) {
  const auto read = ReadRegularFile(options.replay, 64u << 20);
  std::optional<replay::Replay> loaded;
  std::string why = read ? "" : (read.Error().reason.empty() ? "cannot be read" : read.Error().reason);
  if (!read && read.Error().status == ReadStatus::Missing) why = "no such file";
  if (why.empty()) {
    replay::DecodedReplay decoded = replay::DecodeReplay(*read);
    loaded = std::move(decoded.replay);
    why = decoded.reason;
  }
  if (!loaded) {
    std::fprintf(stderr, "ovalith: --replay %s: %s\n", options.replay.string().c_str(), why.c_str());
    return 2;
  }
  const replay::Replay& round = *loaded;
  const replay::Verification verification = replay::VerifyDecodedReplay(round);
  const int verdict = verification.matches ? 0 : replay::EXIT_REPLAY_MISMATCH;
  if (std::any_of(script.events.begin(), script.events.end(), [](const ScriptEvent& e) {
        return e.kind == ScriptEvent::Kind::Tap || e.kind == ScriptEvent::Kind::Press || e.kind == ScriptEvent::Kind::Back;
      }))
    std::fputs("ovalith: --replay plays the replay's own input; the script's taps, presses and back keys are ignored\n",
               stderr);

  Session session;
  if (const int status = OpenBackends(options, assets, round.start.seed, session, true)) return status;
  Engine& engine = session.engine;
  RenderBackend& backend = *session.backend;
  SceneChoice scene;
  scene.game = std::make_unique<GameScene>(engine);
  const ReplayMark mark = AddReplayMark(engine);
  GameController& controller = scene.game->Controller();

  SceneRenderer renderer;
  const FrameDrawing drawing = Drawing(options, session, renderer, scene);

  // The launch's frame, the round's frames, then the outcome for a few seconds more.
  constexpr double OUTCOME_SECONDS = ReplayWatch::OUTCOME_SECONDS;
  const std::uint64_t frameLimit = options.frames.value_or(std::numeric_limits<std::uint64_t>::max());
  replay::ReplayPlayback playback(round, *scene.game);
  LoopState loop;
  std::size_t nextEvent = 0;
  bool ended = false;
  double endedAt = 0.0;
  std::uint64_t lastFrame = 0;
  for (std::uint64_t frame = 0; !loop.quit && frame < frameLimit; ++frame) {
    lastFrame = frame;
    FrameInput input;
    if (session.window) {
      session.window->PollInput(loop.windowInput);
      if (loop.windowInput.backDown || loop.windowInput.pointerDown || loop.windowInput.quitRequested) loop.quit = true;
    }
    std::vector<const ScriptEvent*> endOfFrame;
    for (; nextEvent < script.events.size() && script.events[nextEvent].frame <= frame; ++nextEvent) {
      const ScriptEvent& e = script.events[nextEvent];
      if (e.frame < frame) continue;
      if (e.kind == ScriptEvent::Kind::Screenshot) engine.WantFrameDrawn();
      if (e.kind == ScriptEvent::Kind::Screenshot || e.kind == ScriptEvent::Kind::Dump || e.kind == ScriptEvent::Kind::Quit)
        endOfFrame.push_back(&e);
    }
    const auto frameStart = std::chrono::steady_clock::now();
    float dt = 1.0f / 60.0f;
    std::function<void()> beforeUpdate;
    if (frame == 0) {
      dt = round.frameTimes.front();
    } else if (!ended && !playback.Done()) {
      dt = playback.FrameTime();
      beforeUpdate = playback.Next(input);
    }
    const bool outcomeShown = ended && engine.time.time + dt - endedAt >= OUTCOME_SECONDS;
    const bool lastOfRun = frame + 1 >= frameLimit || outcomeShown ||
                           std::any_of(endOfFrame.begin(), endOfFrame.end(),
                                       [](const ScriptEvent* e) { return e->kind == ScriptEvent::Kind::Quit; });
    if (lastOfRun && !options.screenshot.empty()) engine.WantFrameDrawn();
    const bool drawn = StepFrame(engine, input, dt, drawing, beforeUpdate);
    if (!ended && playback.Frame() > 0 && (!controller.RoundInProgress() || playback.Done())) {
      ended = true;
      endedAt = engine.time.time;
      if (mark.verdict != nullptr) mark.verdict->SetText(VerdictText(verification));
      std::printf("%s\n", replay::VerificationJson(verification).c_str());
      std::fflush(stdout);
    }
    WriteEndOfFrame(options, session, scene, endOfFrame, frame, lastOfRun || engine.app.quitRequested, loop);
    if (drawn) backend.EndFrame();
    if (engine.app.quitRequested || outcomeShown) loop.quit = true;
    if (session.window) {
      // At the pace it was played.
      const auto budget = std::chrono::duration<double>(dt);
      const auto spent = std::chrono::steady_clock::now() - frameStart;
      if (spent < budget) std::this_thread::sleep_for(budget - spent);
    }
  }
  const int status = Finish(options, session, scene, lastFrame, loop);
  return verdict != 0 ? verdict : status;
}

// A replay watched inside the game (a watch button), and which one.
struct Watching {
  std::unique_ptr<ReplayWatch> watch;
  GameScene::Watch which = GameScene::Watch::Last;
};

bool WriteWatchDump(const Watching& w, std::uint64_t frame, const std::filesystem::path& file) {
  ReplayWatch& watch = *w.watch;
  nlohmann::json dump = DumpState(watch.WatchEngine(), watch.Scene(), frame);
  const char* replay = w.which == GameScene::Watch::Best ? "best" : w.which == GameScene::Watch::Online ? "online" : "last";
  dump["watching"] = {{"replay", replay},
                      {"roundFrame", watch.RoundFrame()},
                      {"ended", watch.Ended()},
                      {"matches", watch.Verification().matches}};
  const Status written = WriteOutputFile(file, dump.dump(2) + "\n");
  if (written) return true;
  Log::Error("could not write the state dump " + file.string() + ": " + written.Error());
  return false;
}

// Opens the watch a button asked for, if any; the player's engine waits while it plays.
void StartWatch(const RunOptions& options, Session& session, const std::filesystem::path& assets, GameScene& scene,
                const replay::ReplayRecorder& recorder, Watching& watching) {
  const std::optional<GameScene::Watch> which = scene.TakeWatchRequest();
  if (!which) return;
  // A round fetched from the online board plays exactly as the menu's best does.
  const std::vector<std::uint8_t>& bytes = *which == GameScene::Watch::Online ? scene.FetchedReplay()
                                           : *which == GameScene::Watch::Best ? recorder.BestRoundBytes()
                                                                              : recorder.LastRoundBytes();
  if (bytes.empty()) return;
  std::string why;
  watching.watch = ReplayWatch::Open(bytes, *session.backend, assets, session.window != nullptr || options.drawEveryFrame,
                                     &why);
  watching.which = *which;
  if (!watching.watch) Log::Error("cannot play that replay back: " + why);
}

// One frame of the watch: the script's dumps and screenshots are of it. Returns whether the
// frame's output was all written.
bool WatchFrame(const RunOptions& options, Session& session, Watching& watching,
                const std::vector<const ScriptEvent*>& endOfFrame, std::uint64_t frame, bool lastOfRun, LoopState& loop) {
  ReplayWatch& watch = *watching.watch;
  const auto frameStart = std::chrono::steady_clock::now();
  const bool screenshot = std::any_of(endOfFrame.begin(), endOfFrame.end(),
                                      [](const ScriptEvent* e) { return e->kind == ScriptEvent::Kind::Screenshot; });
  if (screenshot || (lastOfRun && !options.screenshot.empty())) watch.WatchEngine().WantFrameDrawn();
  const ReplayWatch::Step step = watch.Next();
  bool wrote = true;
  for (const ScriptEvent* e : endOfFrame) {
    if (e->kind == ScriptEvent::Kind::Dump) wrote &= WriteWatchDump(watching, frame, e->argument);
    if (e->kind == ScriptEvent::Kind::Screenshot) wrote &= WriteScreenshot(*session.backend, e->argument);
    if (e->kind == ScriptEvent::Kind::Quit) loop.quit = true;
  }
  if (lastOfRun && !options.screenshot.empty()) wrote &= WriteScreenshot(*session.backend, options.screenshot);
  if (step.drawn) session.backend->EndFrame();
  if (session.window) {
    // At the pace it was played.
    const auto budget = std::chrono::duration<double>(step.dt);
    const auto spent = std::chrono::steady_clock::now() - frameStart;
    if (spent < budget) std::this_thread::sleep_for(budget - spent);
  }
  if (step.over) {
    watching.watch.reset();
    loop.last = std::chrono::steady_clock::now();
  }
  return wrote;
}

}  // namespace

int Run(const RunOptions& options) {
  // Before SDL looks for a display or a sound device.
  if (!options.headless && !options.verbose) QuietSystemLibraries();
  if (!options.headless && !SdlWindow::DisplayAvailable()) {
    std::fputs("ovalith: no display to open a window on; run it with --headless\n", stderr);
    return 1;
  }
  InputScript script;
  if (const int status = LoadScript(options, script)) return status;

  const std::filesystem::path assets = options.assetsDir.empty() ? FindAssetsDir() : options.assetsDir;
  // The accounts this build talks to; without them there is no telling where a score goes.
  if (const Status loaded = Deployment::Load(assets / "deployment.json"); !loaded) {
    std::fprintf(stderr, "ovalith: %s\n", PrintableLine(loaded.Error()).c_str());
    return 1;
  }
  // --scores-url wins over the deployment's service.
  if (!options.scoresUrl.empty()) {
    DeploymentSettings settings = Deployment::Get();
    settings.scoresUrl = options.scoresUrl;
    Deployment::Install(std::move(settings));
  }

  if (!options.replay.empty()) return RunReplay(options, script, assets);

  Session session;
  if (PrepareFolders(options.dataDir, options.cacheDir, session.engine.app, session.dataLock) != 0) return 1;
  const std::uint64_t seed =
      options.seed.value_or(static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  if (const int status = OpenBackends(options, assets, seed, session)) return status;
  Engine& engine = session.engine;
  RenderBackend& backend = *session.backend;

  SceneChoice scene = ChooseScene(options, engine);
  Status checked = script.CheckControls(scene.Controls());
  if (checked) checked = script.CheckTaps(backend.Width(), backend.Height());
  if (!checked) {
    std::fprintf(stderr, "%s\n", checked.Error().c_str());
    return 2;
  }

  // Every round played is recorded; best.replay and last.replay live beside the save.
  std::optional<replay::ReplayRecorder> recorder;
  std::optional<RecorderRounds> rounds;
  if (scene.game) {
    recorder.emplace(scene.game->Controller(), engine.app.persistentDataPath);
    // The online board sends each round with its replay.
    rounds.emplace(*recorder);
    if (auto* online = dynamic_cast<OnlineGameServices*>(&Platform::GameServices())) online->SetRoundReplays(&*rounds);
    // A window's rounds each get a fresh seed from the system; a given seed repeats a run.
    if (!options.headless && !options.seed) scene.game->Controller().roundSeeds = EntropySeed;
  }

  const double fixedDt = options.fixedDt.value_or(options.headless ? 1.0 / 60.0 : 0.0);
  // A window runs until it is closed; headless runs stop after 600 frames unless told otherwise.
  const std::uint64_t frameLimit =
      options.frames.value_or(options.headless ? 600 : std::numeric_limits<std::uint64_t>::max());
  SceneRenderer renderer;
  const FrameDrawing drawing = Drawing(options, session, renderer, scene);
  LoopState loop;
  if (options.monkeyRate) loop.monkey.emplace(*options.monkeyRate, seed);
  std::uint64_t lastFrame = 0;
  Watching watching;
  bool dumpWritten = false;
  // The menu's and game over's watch buttons play the recorder's replays.
  if (scene.game && recorder) scene.game->SetReplays(&*recorder);
  for (std::uint64_t frame = 0; !loop.quit && frame < frameLimit; ++frame) {
    lastFrame = frame;
    FrameInput input;
    // A script from a pipe: headless, the frame waits until the script has said what happens in
    // it; a window takes what has arrived and never waits.
    if (const Status read = script.ReadUpTo(frame, !session.window); !read) {
      std::fprintf(stderr, "%s\n", read.Error().c_str());
      return 2;
    }
    const std::vector<const ScriptEvent*> endOfFrame =
        GatherInput(options, session, scene, script, frame, loop, input);
    const bool lastOfRun = frame + 1 >= frameLimit ||
                           std::any_of(endOfFrame.begin(), endOfFrame.end(),
                                       [](const ScriptEvent* e) { return e->kind == ScriptEvent::Kind::Quit; });
    if (watching.watch) {
      if (!input.pointerDown && !input.backDown && !input.quitRequested) {
        loop.wroteAll &= WatchFrame(options, session, watching, endOfFrame, frame, lastOfRun, loop);
        if (lastOfRun && watching.watch && !options.dumpState.empty()) {
          // The run ends on the watch: its last frame is the watch's, picture and dump alike.
          loop.wroteAll &= WriteWatchDump(watching, frame, options.dumpState);
          dumpWritten = true;
        }
        continue;
      }
      // A tap, the back key or the close button ends the watch, and is spent on it: the player
      // is back on the screen they left, which takes no press from it.
      watching.watch.reset();
      input.pointerDown = input.pointerUp = input.backDown = false;
      loop.last = std::chrono::steady_clock::now();
    }

    float dt = static_cast<float>(fixedDt);
    const auto frameStart = std::chrono::steady_clock::now();
    if (fixedDt <= 0.0) {
      // A long stall (a debugger, a dragged window) counts as one ordinary frame.
      dt = std::min(0.1f, std::chrono::duration<float>(frameStart - loop.last).count());
    }
    loop.last = frameStart;
    if (session.window && session.window->FullScreen() != engine.app.fullScreen) {
      session.window->SetFullScreen(engine.app.fullScreen);
    }
    if (session.window) session.window->SetTextInput(engine.app.textInputWanted);
    if (lastOfRun && !options.screenshot.empty()) engine.WantFrameDrawn();
    const bool drawn = StepFrame(engine, input, dt, drawing);
    if (options.checkInvariants && scene.game) {
      if (const auto broken = loop.checker.Check(engine, *scene.game)) {
        std::fprintf(stderr, "ovalith: frame %llu broke an invariant: %s\n", static_cast<unsigned long long>(frame),
                     broken->c_str());
        loop.invariantBroken = true;
        break;
      }
    }

    WriteEndOfFrame(options, session, scene, endOfFrame, frame, lastOfRun || engine.app.quitRequested, loop);
    if (drawn) backend.EndFrame();
    if (engine.app.quitRequested) loop.quit = true;
    if (scene.game && recorder && !loop.quit) StartWatch(options, session, assets, *scene.game, *recorder, watching);
    if (session.window) PaceFrame(engine, frameStart);
  }
  watching.watch.reset();  // the player's engine is the current one again
  return Finish(options, session, scene, lastFrame, loop, dumpWritten);
}

}  // namespace ovl
