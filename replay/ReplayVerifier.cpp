#include "replay/ReplayVerifier.h"

#include "app/EngineSetup.h"
#include "app/GameScene.h"
#include "data/DataManager.h"
#include "engine/Engine.h"
#include "engine/FrameStep.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "game/GameController.h"
#include "replay/ReplayPlayback.h"
#include "replay/RoundDigest.h"
#include "ui/GameUI.h"

namespace ovl::replay {

namespace {

// The screen a re-simulation lays its screens out on; the rules never look at it.
constexpr int SCREEN_WIDTH = 1080;
constexpr int SCREEN_HEIGHT = 1920;

// Notes the moment the re-simulated round's end is decided, and its state then.
class EndWatch : public RoundObserver {
 public:
  explicit EndWatch(const GameController& observed) : controller(observed) {}
  void RoundStarted(const RoundStart&) override {}
  void RoundInputTaken(RoundInput) override {}
  void RoundEnded() override {
    ended = true;
    score = DataManager::Instance().CurrentScore();
    digest = RoundDigest(controller, score);
  }
  const GameController& controller;
  bool ended = false;
  std::int64_t score = 0;
  std::uint64_t digest = 0;
};

}  // namespace

Verification VerifyReplay(std::span<const std::uint8_t> bytes) {
  const DecodedReplay decoded = DecodeReplay(bytes);
  if (!decoded.replay) {
    Verification v;
    v.reason = decoded.reason;
    return v;
  }
  return VerifyDecodedReplay(*decoded.replay);
}

Verification VerifyDecodedReplay(const Replay& replay, bool rulesOnly) {
  Verification v;
  v.valid = true;
  v.seed = replay.start.seed;
  v.claimed = {replay.score, replay.frameTimes.size(), DigestHex(replay.digest)};

  // The game's own lines (a quiet service's failures) are no part of a verification.
  const Log::Sink previousSink = Log::SetSink([](LogLevel, std::string_view, const GameObject*) {});
  {
    Engine engine;
    engine.app.rulesOnly = rulesOnly;
    EngineSetup setup;
    setup.seed = replay.start.seed;
    // Play starts a round at once: the tutorial has been seen.
    setup.presets = [](Prefs& prefs) { prefs.SetInt("first_play", 1); };
    setup.width = SCREEN_WIDTH;
    setup.height = SCREEN_HEIGHT;
    OpenEngine(engine, std::move(setup));
    GameScene scene(engine);
    GameController& controller = scene.Controller();
    EndWatch watch(controller);
    controller.roundObserver = &watch;

    // The launch's first frame opens the menu and builds the board behind it.
    StepFrame(engine, {}, replay.frameTimes.front());
    ReplayPlayback playback(replay, scene);
    while (!playback.Done() && !watch.ended) {
      FrameInput input;
      const float dt = playback.FrameTime();
      StepFrame(engine, input, dt, {}, playback.Next(input));
    }
    const std::uint64_t frame = playback.Frame();
    v.ended = watch.ended;
    const std::int64_t score = watch.ended ? watch.score : DataManager::Instance().CurrentScore();
    const std::uint64_t digest = watch.ended ? watch.digest : RoundDigest(controller, score);
    v.simulated = {score, frame, DigestHex(digest)};
    controller.roundObserver = nullptr;
  }
  Log::SetSink(previousSink);

  v.matches = v.ended && v.simulated == v.claimed;
  if (!v.ended) {
    v.reason = "the round did not end in its " + std::to_string(v.claimed.frames) + " frames";
  } else if (!v.matches) {
    v.reason = "re-simulated to score " + std::to_string(v.simulated.score) + " in " +
               std::to_string(v.simulated.frames) + " frames, digest " + v.simulated.digest + "; the replay claims " +
               std::to_string(v.claimed.score) + " in " + std::to_string(v.claimed.frames) + " frames, digest " +
               v.claimed.digest;
  }
  return v;
}

}  // namespace ovl::replay
