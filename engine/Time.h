#pragma once
// Game time: the time at the start of the frame and the last frame's duration, in seconds.
// The loop supplies a fixed step for tests and the headless runner.

#include <cstdint>

namespace ovl {

struct TimeState {
  double time = 0.0;          // game time at the start of this frame
  float deltaTime = 0.0f;     // duration of the last frame
  std::uint64_t frameCount = 0;
};

class Time {
 public:
  static double Now();
  static float DeltaTime();
  static std::uint64_t FrameCount();
};

}  // namespace ovl
