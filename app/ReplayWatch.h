#pragma once
// Watching a replay inside the running game. The replay plays on an engine of its own, made
// while the player's engine waits between two of its frames and gone before it runs again: the
// settings, the save and the outside services of an engine are its own (Engine::RunState), so
// the player's best score, settings, services and the board behind the menu are exactly as they
// were, and the watch's engine has no data folder, so nothing is written or reported. The
// screen shows the round as it was played, with a small "REPLAY" mark and the HUD's score
// counting as it did; once its end has come, the line under the mark says whether it
// re-simulated to its claim, and a few seconds later the watch is over.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "app/GameScene.h"
#include "app/ReplayPlayback.h"
#include "app/ReplayVerifier.h"
#include "engine/Engine.h"
#include "engine/FrameStep.h"
#include "engine/SceneRenderer.h"
#include "replay/Replay.h"

namespace ovl {

class RenderBackend;
class UiText;

// The mark that says a replay is playing, in the centre disc, and the line under it.
struct ReplayMark {
  UiText* mark = nullptr;
  UiText* verdict = nullptr;
};
ReplayMark AddReplayMark(Engine& engine);
// "41, AS IT CLAIMS" or "41, NOT THE 42 IT CLAIMS".
std::string VerdictText(const replay::Verification& verification);

class ReplayWatch {
 public:
  // The outcome stays on screen this long once the round has ended.
  static constexpr double OUTCOME_SECONDS = 3.0;

  // Opens the watch, drawing into `screen`; null, with the reason in `why`, when the bytes are
  // no replay of these rules. The engine made here is the current one until the watch goes.
  static std::unique_ptr<ReplayWatch> Open(std::span<const std::uint8_t> bytes, RenderBackend& screen,
                                           const std::filesystem::path& assets, bool drawEveryFrame, std::string* why);
  ~ReplayWatch();
  ReplayWatch(const ReplayWatch&) = delete;
  ReplayWatch& operator=(const ReplayWatch&) = delete;

  struct Step {
    float dt = 0.0f;     // the frame's time, as it was played
    bool drawn = false;  // the frame was drawn into the screen
    bool over = false;   // the outcome has been shown: the watch is done
  };
  // Plays the next frame: the launch's, then the round's at their own times, then the outcome.
  Step Next();

  Engine& WatchEngine() { return engine; }
  const GameScene& Scene() const { return *scene; }
  std::uint64_t RoundFrame() const { return playback->Frame(); }  // of the round's, played so far
  bool Ended() const { return ended; }
  const replay::Verification& Verification() const { return verification; }

 private:
  ReplayWatch(replay::Replay round, replay::Verification verification, RenderBackend& screen,
              const std::filesystem::path& assets, bool drawEveryFrame);

  const replay::Replay round;
  const replay::Verification verification;
  Engine engine;  // current from here on, until the watch goes
  std::unique_ptr<GameScene> scene;
  std::unique_ptr<replay::ReplayPlayback> playback;
  ReplayMark mark;
  SceneRenderer renderer;
  FrameDrawing drawing;
  std::uint64_t frame = 0;
  bool ended = false;
  double endedAt = 0.0;
};

}  // namespace ovl
