// The longest frame of real play while the online board's service hangs every request, beside
// the same play with no service at all (this machine's own board). A careless player drops
// clean and misses once a round has 12 drops, so rounds end (each sent with its replay), the
// continue is declined and the game restarts; every 600 frames it opens the board and closes
// it again (three spans asked for each time). The service takes every connection and never
// answers: the transport's worker waits out its read timeout while the frames go on.
//
// Arg 0: frames only updated; arg 1: drawn as well (540 x 960, offscreen).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/AssetsDir.h"
#include "app/Autoplayer.h"
#include "app/EngineSetup.h"
#include "app/GameScene.h"
#include "app/RecorderRounds.h"
#include "engine/Engine.h"
#include "engine/FrameStep.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/SceneRenderer.h"
#include "engine/sdl/OffscreenTarget.h"
#include "engine/ui/UiSystem.h"
#include "game/GameController.h"
#include "platform/Deployment.h"
#include "platform/OnlineGameServices.h"
#include "platform/Platform.h"
#include "replay/ReplayRecorder.h"
#include "tests/support/SilentListener.h"
#include "ui/GameUI.h"

namespace ovl {
namespace {

constexpr float DT = 1.0f / 60.0f;
constexpr int WIDTH = 540;
constexpr int HEIGHT = 960;
constexpr int FRAMES = 3600;

class Play {
 public:
  Play(bool draw, const std::string& scoresUrl) : drawn(draw) {
    folder = std::filesystem::temp_directory_path() / ("ovalith-bench-online-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    DeploymentSettings settings = Deployment::Get();
    settings.scoresUrl = scoresUrl;
    Deployment::Install(settings);
    if (!scoresUrl.empty()) {
      // Signed in before: the game signs in at launch and sends every round.
      std::FILE* f = std::fopen((folder / "account.json").c_str(), "w");
      std::fputs(R"({"player":"0123456789abcdef0123456789abcdef","token":"0123456789abcdef0123456789abcdef.)"
                 "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\"}",
                 f);
      std::fclose(f);
    }
    std::string error;
    offscreen = OffscreenTarget::Create(WIDTH, HEIGHT, FindAssetsDir() / "Fonts", &error);
    engine = std::make_unique<Engine>();
    EngineSetup setup;
    setup.dataDir = folder;
    setup.cacheDir = folder / "cache";
    setup.seed = 7;
    setup.assetsDir = FindAssetsDir();
    setup.platform = PlatformKind::Headless;
    setup.presets = [](Prefs& prefs) {
      prefs.SetInt("first_play", 1);
      prefs.SetInt("wants_leaderboards", 1);
    };
    setup.width = WIDTH;
    setup.height = HEIGHT;
    OpenEngine(*engine, std::move(setup));
    scene = std::make_unique<GameScene>(*engine);
    recorder.emplace(scene->Controller(), folder);
    rounds.emplace(*recorder);
    online = dynamic_cast<OnlineGameServices*>(&Platform::GameServices());
    if (online != nullptr) online->SetRoundReplays(&*rounds);
    drawing.draw = [this] { renderer.Draw(*engine, &scene->MainCamera(), offscreen->Renderer()); };
    drawing.everyFrame = true;
  }
  ~Play() {
    // Quitting gives what is in flight no time: the bench measures frames, not the goodbye.
    Platform::GameServices().Finish(std::chrono::milliseconds(0));
    recorder.reset();
    scene.reset();
    engine.reset();
    std::filesystem::remove_all(folder);
  }

  // One frame; its wall-clock duration.
  std::chrono::nanoseconds Step(int frame) {
    FrameInput input;
    pointer.Release(input);
    const GameController& c = scene->Controller();
    if (frame % 600 == 300) {
      Press(input, "leaderboardButton");
    } else if (frame % 600 == 400) {
      Press(input, "leaderboardClose");
    } else if (c.RoundInProgress() && !c.IsGameOver() && !c.IsAnimationRunning() && !c.IsContinue()) {
      if (const std::optional<DropResult> drop = Autoplayer::DropNow(*scene)) {
        const bool missNow = dropsThisRound >= 12;
        if (missNow ? drop->miss : (!drop->miss && drop->clean)) {
          pointer.Press(input, {WIDTH * 0.5f, HEIGHT * 0.5f});
          ++dropsThisRound;
        }
      }
    } else if (c.IsContinue() && scene->Ui().ShowsContinue()) {
      Press(input, "continueNoButton");
    } else if (auto action = player.Decide(*scene, engine->time.time)) {
      if (action->kind == AutoplayAction::Kind::Press) {
        Press(input, action->control);
        if (action->control == "restartButton") {
          dropsThisRound = 0;
          ++roundsEnded;
        }
      } else {
        pointer.Press(input, {WIDTH * 0.5f, HEIGHT * 0.5f});
      }
    }
    const auto start = std::chrono::steady_clock::now();
    StepFrame(*engine, input, DT, drawn ? drawing : FrameDrawing{});
    if (drawn) offscreen->Renderer().EndFrame();
    return std::chrono::steady_clock::now() - start;
  }

  int roundsEnded = 0;
  OnlineGameServices* online = nullptr;

 private:
  void Press(FrameInput& input, const std::string& control) {
    if (GameObject* object = scene->Control(control)) pointer.Press(input, engine->ui->ScreenRect(*object).Center());
  }

  bool drawn;
  std::filesystem::path folder;
  std::unique_ptr<OffscreenTarget> offscreen;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<GameScene> scene;
  std::optional<replay::ReplayRecorder> recorder;
  std::optional<RecorderRounds> rounds;
  SceneRenderer renderer;
  FrameDrawing drawing;
  Autoplayer player;
  PressThenRelease pointer;
  int dropsThisRound = 0;
};

void Measure(benchmark::State& state, bool hanging) {
  Log::SetQuiet(true);
  const Log::Sink previous = Log::SetSink([](LogLevel, std::string_view, const GameObject*) {});
  for (auto _ : state) {
    std::optional<test::SilentListener> service;
    if (hanging) service.emplace();
    Play play(state.range(0) != 0, hanging ? service->Url() : "");
    for (int i = 0; i < 120; ++i) play.Step(i);  // the launch and the menu settle
    std::chrono::nanoseconds longest{0};
    std::chrono::nanoseconds total{0};
    for (int i = 0; i < FRAMES; ++i) {
      const auto took = play.Step(120 + i);
      longest = std::max(longest, took);
      total += took;
    }
    state.counters["longest_frame_ms"] = std::chrono::duration<double, std::milli>(longest).count();
    state.counters["mean_frame_ms"] = std::chrono::duration<double, std::milli>(total).count() / FRAMES;
    state.counters["rounds"] = play.roundsEnded;
    state.counters["queued"] = play.online != nullptr ? static_cast<double>(play.online->Queued()) : 0.0;
    state.counters["online"] = play.online != nullptr ? 1 : 0;
  }
  Log::SetSink(previous);
}

void BM_OnlineFramesServiceHangs(benchmark::State& state) { Measure(state, true); }
void BM_OnlineFramesNoService(benchmark::State& state) { Measure(state, false); }
// Interleaved, so a noisy machine weighs on both alike.
BENCHMARK(BM_OnlineFramesNoService)->Arg(0)->Arg(1)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OnlineFramesServiceHangs)->Arg(0)->Arg(1)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ovl

int main(int argc, char** argv) {
  // The deployment of the build, with its board's name.
  if (const ovl::Status loaded = ovl::Deployment::Load(ovl::FindAssetsDir() / "deployment.json"); !loaded) {
    std::fprintf(stderr, "%s\n", loaded.Error().c_str());
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
