#include "replay/ReplayPlayback.h"

#include "app/GameScene.h"
#include "engine/Engine.h"
#include "game/GameController.h"
#include "ui/GameUI.h"

namespace ovl::replay {

namespace {
// A drop goes down off the screen, where no control can take it: in play only the controller
// reads the pointer.
constexpr glm::vec2 OFF_SCREEN{-10000.0f, -10000.0f};
}  // namespace

std::function<void()> ReplayPlayback::Next(FrameInput& input) {
  pointer.Release(input);
  const std::size_t first = nextEvent;
  while (nextEvent < replay.events.size() && replay.events[nextEvent].frame == frame) {
    if (replay.events[nextEvent].input == RoundInput::Tap) pointer.Press(input, OFF_SCREEN);
    ++nextEvent;
  }
  const std::size_t last = nextEvent;
  const bool starts = frame == 0;
  ++frame;
  return [this, first, last, starts] {
    GameController& controller = scene.Controller();
    if (starts) {
      // The round's clock reads as it read then, so every tween and the countdown step alike.
      Engine::Current().time.time = replay.start.startTime;
      controller.BeginRecordedRound(replay.start);
    }
    for (std::size_t i = first; i < last; ++i) {
      if (replay.events[i].input == RoundInput::ContinueTaken) scene.Ui().ContinueClicked();
      if (replay.events[i].input == RoundInput::ContinueDeclined) controller.DeclineContinue();
    }
  };
}

}  // namespace ovl::replay
