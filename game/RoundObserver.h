#pragma once
// What a round is made of, for whoever records it (replays) or re-plays it: how it began, the
// input that changed it, and the moment its end was decided. The controller tells an observer
// of each as it happens; a recorded start handed back to the controller begins the same round.

#include <cstdint>

namespace ovl {

// Bumped whenever a change to the rules would make an old round play out differently.
inline constexpr std::uint32_t RULES_VERSION = 1;

// How a round began, with everything it carries over from before it: the rest is the round's
// own (its random draws come from `seed`, its clock starts at `startTime`).
struct RoundStart {
  enum class Kind : std::uint8_t {
    Play = 0,     // Play from the menu, on the board that turned behind it
    Restart = 1,  // the restart control, or the tap that ends the tutorial
  };
  Kind kind = Kind::Restart;
  std::uint64_t seed = 0;
  double startTime = 0.0;  // game time of the frame the round began in
  int slot = 0;            // the current slot before the start
  int streak = 0;          // clean drops in a row, kept from the last round
  bool hasCenter = false;  // the slots have gone round once before
  // The arc: its rotation relative to its parent (its ring for Play; the board's container,
  // so its screen rotation, for Restart), its size, speed and direction.
  float arcRotation = 0.0f;
  float arcEndAngle = 0.0f;
  float arcSpeed = 0.0f;
  bool arcLeftTurn = false;
  // Play only: the ring it plays on, and the running speeds of the board that built it.
  float ringRotation = 0.0f;
  float ringSpeed = 0.0f;
  bool ringLeftTurn = false;
  float currentArcSpeed = 0.0f;
  float currentCircleSpeed = 0.0f;
  float prevCircleRotAngleSpeed = 0.0f;
  bool prevCircleDirection = false;
};

// The input that changes a round, each at its frame. A countdown that runs out is no input:
// re-simulating the countdown ends it at the same frame.
enum class RoundInput : std::uint8_t {
  Tap = 1,               // the pointer went down in play and the arc was dropped
  ContinueTaken = 2,     // the continue button (or the countdown) was pressed
  ContinueDeclined = 3,  // NO THANKS, or the back key, during the countdown
};

class RoundObserver {
 public:
  virtual ~RoundObserver() = default;
  // Once a frame, from the controller's per-frame step, before it reads the input.
  virtual void FrameStarted() {}
  virtual void RoundStarted(const RoundStart& start) = 0;
  virtual void RoundInputTaken(RoundInput input) = 0;
  // The round is over for good (a miss with no continue left, or a continue declined or run
  // out): the state at this moment is the round's final state.
  virtual void RoundEnded() = 0;
};

}  // namespace ovl
