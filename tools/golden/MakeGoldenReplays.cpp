// Plays the rounds whose replays every build must re-simulate to the same outcome, and writes
// them as replay/golden/<name>.replay with their outcomes in replay/golden/outcomes.txt
// ("name score frames digest" a line). A player of this program's own drives the real game:
// clean drops, drops that cut, misses, the continue taken, declined and run out, a restart,
// the round after the tutorial, and the uneven frame times of a window.
//
//   ovalith_make_golden DIR

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/Autoplayer.h"
#include "app/EngineSetup.h"
#include "app/GameScene.h"
#include "engine/Engine.h"
#include "engine/FrameStep.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/ui/UiSystem.h"
#include "game/GameController.h"
#include "replay/Replay.h"
#include "replay/ReplayRecorder.h"
#include "ui/GameUI.h"

namespace ovl {
namespace {

constexpr int WIDTH = 1080;
constexpr int HEIGHT = 1920;

class Player {
 public:
  Player(std::uint64_t seed, bool firstLaunch, bool uneven) : jitter(seed), unevenFrames(uneven) {
    EngineSetup setup;
    setup.seed = seed;
    setup.presets = [firstLaunch](Prefs& prefs) {
      if (!firstLaunch) prefs.SetInt("first_play", 1);
    };
    setup.width = WIDTH;
    setup.height = HEIGHT;
    OpenEngine(engine, std::move(setup));
    scene = std::make_unique<GameScene>(engine);
    recorder = std::make_unique<replay::ReplayRecorder>(scene->Controller(), std::filesystem::path());
    recorder->onRoundRecorded = [this](std::span<const std::uint8_t> bytes) { rounds.emplace_back(bytes.begin(), bytes.end()); };
    Frame();
  }

  // A window's frames: mostly near 1/60 s, now and then a long one.
  float Dt() {
    if (!unevenFrames) return 1.0f / 60.0f;
    std::uniform_real_distribution<float> near(0.0151f, 0.0183f);
    std::uniform_int_distribution<int> oneIn(0, 40);
    return oneIn(jitter) == 0 ? 0.05f + near(jitter) : near(jitter);
  }
  void Frame(FrameInput input = {}) {
    pointer.Release(input);
    StepFrame(engine, input, Dt());
  }
  void PressAt(glm::vec2 at) {
    FrameInput input;
    pointer.Release(input);
    pointer.Press(input, at);
    StepFrame(engine, input, Dt());
  }
  // Down, and up in the next frame (a control acts as it comes up).
  void Press(const std::string& control) {
    PressAt(engine.ui->ScreenRect(*scene->Control(control)).Center());
    Frame();
  }
  void Tap() { PressAt({WIDTH * 0.5f, HEIGHT * 0.5f}); }
  void Back() {
    FrameInput input;
    input.backDown = true;
    Frame(input);
  }
  void Wait(double seconds) {
    const double until = engine.time.time + seconds;
    while (engine.time.time < until) Frame();
  }
  GameController& C() { return scene->Controller(); }
  bool TapsPlay() { return !C().IsAnimationRunning() && !C().IsGameOver() && !C().IsContinue() && !C().IsTutorial(); }

  // Waits (at most `limit` seconds) for a frame in which `drops` says yes to the drop, then taps.
  bool TapWhen(const std::function<bool(const DropResult&)>& drops, double limit = 20.0) {
    const double until = engine.time.time + limit;
    while (engine.time.time < until) {
      if (TapsPlay()) {
        const auto drop = Autoplayer::DropNow(*scene);
        if (drop && drops(*drop)) {
          Tap();
          return true;
        }
      }
      Frame();
    }
    return false;
  }
  void PlayClean(double seconds) {
    const double until = engine.time.time + seconds;
    while (engine.time.time < until) TapWhen([](const DropResult& d) { return d.clean; }, until - engine.time.time);
  }
  void Cut(float low, float high) {
    TapWhen([&](const DropResult& d) {
      const float cut = std::max(d.cutCcw, d.cutCw);
      return !d.miss && cut >= low && cut <= high;
    });
  }
  void Miss() { TapWhen([](const DropResult& d) { return d.miss; }); }

  Engine engine;
  std::unique_ptr<GameScene> scene;
  std::unique_ptr<replay::ReplayRecorder> recorder;
  PressThenRelease pointer;
  std::vector<std::vector<std::uint8_t>> rounds;
  std::mt19937 jitter;
  bool unevenFrames = false;
};

struct Golden {
  const char* name;
  std::function<void(Player&)> play;
  std::uint64_t seed;
  bool firstLaunch = false;
  bool uneven = false;
};

}  // namespace
}  // namespace ovl

int main(int argc, char** argv) {
  using namespace ovl;
  if (argc != 2) {
    std::fputs("usage: ovalith_make_golden DIR\n", stderr);
    return 2;
  }
  Log::SetQuiet(true);
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  const std::vector<Golden> goldens = {
      {"perfect-minute",
       [](Player& p) {
         p.Press("playButton");
         p.PlayClean(60.0);
         p.Miss();
         p.Wait(7.0);  // the countdown runs out
       },
       11},
      {"cuts-miss-continue",
       [](Player& p) {
         p.Press("playButton");
         p.PlayClean(2.0);
         p.Cut(5.0f, 12.0f);
         p.PlayClean(2.0);
         p.Cut(5.0f, 9.0f);
         p.Cut(6.0f, 15.0f);
         p.Miss();
         p.Wait(1.5);
         p.Press("continueButton");
         p.Wait(1.0);
         p.PlayClean(3.0);
         p.Cut(5.0f, 10.0f);
         p.Miss();  // a second miss ends the round at once
       },
       12},
      {"declined-continue",
       [](Player& p) {
         p.Press("playButton");
         p.PlayClean(4.0);
         p.Cut(8.0f, 20.0f);
         p.Miss();
         p.Wait(1.0);
         p.Press("continueNoButton");
       },
       13},
      {"back-declines",
       [](Player& p) {
         p.Press("playButton");
         p.PlayClean(3.0);
         p.Miss();
         p.Wait(2.0);
         p.Back();
       },
       14},
      {"uneven-frame-times",
       [](Player& p) {
         p.Press("playButton");
         p.PlayClean(8.0);
         p.Cut(5.0f, 12.0f);
         p.PlayClean(4.0);
         p.Miss();
         p.Wait(0.8);
         p.Press("continueLargeButton");
         p.Wait(1.0);
         p.PlayClean(4.0);
         p.Cut(5.0f, 30.0f);
         p.Miss();
       },
       15, false, true},
      {"restart",
       [](Player& p) {
         p.Press("playButton");
         p.PlayClean(2.0);
         p.Miss();
         p.Wait(1.0);
         p.Press("continueNoButton");
         p.Wait(1.5);
         p.Press("restartButton");
         p.Wait(1.0);
         p.PlayClean(5.0);
         p.Cut(5.0f, 20.0f);
         p.Miss();
         p.Wait(7.0);
       },
       16},
      {"after-the-tutorial",
       [](Player& p) {
         p.Press("playButton");  // the first Play shows the tutorial
         p.Wait(2.5);
         while (p.C().IsAnimationRunning()) p.Frame();
         p.Tap();  // ends it and starts a round
         p.Wait(1.0);
         p.PlayClean(4.0);
         p.Cut(5.0f, 15.0f);
         p.Miss();
         p.Wait(1.0);
         p.Press("continueButton");
         p.Wait(1.0);
         p.Miss();
       },
       17, true},
  };
  std::ofstream outcomes(dir / "outcomes.txt");
  outcomes << "# name score frames digest: what each golden replay must re-simulate to\n";
  int status = 0;
  for (const Golden& g : goldens) {
    Player player(g.seed, g.firstLaunch, g.uneven);
    g.play(player);
    if (player.rounds.empty()) {
      std::fprintf(stderr, "%s: no round ended\n", g.name);
      status = 1;
      continue;
    }
    // The last round played is the golden one (the restart's second round).
    const std::vector<std::uint8_t>& bytes = player.rounds.back();
    const auto decoded = replay::DecodeReplay(bytes);
    if (!decoded.replay) {
      std::fprintf(stderr, "%s: %s\n", g.name, decoded.reason.c_str());
      status = 1;
      continue;
    }
    std::ofstream(dir / (std::string(g.name) + ".replay"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const replay::Replay& r = *decoded.replay;
    outcomes << g.name << ' ' << r.score << ' ' << r.frameTimes.size() << ' ' << replay::DigestHex(r.digest) << '\n';
    std::printf("%-20s kind %d score %3lld frames %6zu events %3zu bytes %6zu\n", g.name, static_cast<int>(r.start.kind),
                static_cast<long long>(r.score), r.frameTimes.size(), r.events.size(), bytes.size());
  }
  return status;
}
