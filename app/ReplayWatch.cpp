#include "app/ReplayWatch.h"

#include "app/EngineSetup.h"
#include "app/SceneParts.h"
#include "engine/GameObject.h"
#include "engine/Prefs.h"
#include "engine/RenderBackend.h"
#include "engine/ui/Ui.h"
#include "game/GameController.h"

namespace ovl {

ReplayMark AddReplayMark(Engine& engine) {
  GameObject* canvas = engine.scene.Find("Canvas");
  if (canvas == nullptr) return {};
  const Color soft{1.0f, 1.0f, 1.0f, 0.8f};
  GameObject& mark = Element(engine.scene, *canvas, "replayMark", Anchor::Centre, 0, 935, 400, 60);
  GameObject& verdict = Element(engine.scene, *canvas, "replayVerdict", Anchor::Centre, 0, 990, 420, 44);
  return {&AddText(mark, "REPLAY", 44.0f, soft), &AddText(verdict, "", 26.0f, soft, false)};
}

std::string VerdictText(const replay::Verification& v) {
  const std::string score = std::to_string(v.simulated.score);
  return v.matches ? score + ", AS IT CLAIMS" : score + ", NOT THE " + std::to_string(v.claimed.score) + " IT CLAIMS";
}

std::unique_ptr<ReplayWatch> ReplayWatch::Open(std::span<const std::uint8_t> bytes, RenderBackend& screen,
                                               const std::filesystem::path& assets, bool drawEveryFrame,
                                               std::string* why) {
  replay::DecodedReplay decoded = replay::DecodeReplay(bytes);
  if (!decoded.replay) {
    if (why != nullptr) *why = decoded.reason;
    return nullptr;
  }
  // The verdict first, on an engine of its own that has gone again before the watch's is made.
  replay::Verification verification = replay::VerifyDecodedReplay(*decoded.replay);
  return std::unique_ptr<ReplayWatch>(
      new ReplayWatch(std::move(*decoded.replay), std::move(verification), screen, assets, drawEveryFrame));
}

ReplayWatch::ReplayWatch(replay::Replay r, replay::Verification v, RenderBackend& screen,
                         const std::filesystem::path& assets, bool drawEveryFrame)
    : round(std::move(r)), verification(std::move(v)) {
  // No data folder: settings and the save in memory, outside services that record nothing, and
  // silent. Play begins a round at once, as it did in the round.
  EngineSetup setup;
  setup.seed = round.start.seed;
  setup.presets = [](Prefs& prefs) { prefs.SetInt("first_play", 1); };
  setup.assetsDir = assets;
  setup.screen = &screen;
  OpenEngine(engine, std::move(setup));
  scene = std::make_unique<GameScene>(engine);
  mark = AddReplayMark(engine);
  playback = std::make_unique<replay::ReplayPlayback>(round, *scene);
  RenderBackend* target = &screen;
  drawing.draw = [this, target] { renderer.Draw(engine, &scene->MainCamera(), *target); };
  drawing.screen = target;
  drawing.everyFrame = drawEveryFrame;
}

// The scene goes while its engine is still there (and current).
ReplayWatch::~ReplayWatch() {
  playback.reset();
  scene.reset();
}

ReplayWatch::Step ReplayWatch::Next() {
  Step step;
  FrameInput input;
  std::function<void()> beforeUpdate;
  step.dt = 1.0f / 60.0f;
  if (frame == 0) {
    step.dt = round.frameTimes.front();  // the launch's frame, which opens the menu
  } else if (!ended && !playback->Done()) {
    step.dt = playback->FrameTime();
    beforeUpdate = playback->Next(input);
  }
  step.drawn = StepFrame(engine, input, step.dt, drawing, beforeUpdate);
  ++frame;
  if (!ended && playback->Frame() > 0 && (!scene->Controller().RoundInProgress() || playback->Done())) {
    ended = true;
    endedAt = engine.time.time;
    if (mark.verdict != nullptr) mark.verdict->SetText(VerdictText(verification));
  }
  step.over = ended && engine.time.time - endedAt >= OUTCOME_SECONDS;
  return step;
}

}  // namespace ovl
