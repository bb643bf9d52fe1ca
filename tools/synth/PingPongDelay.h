#pragma once
// Echoes that bounce left, right, left, each one darker and quieter: widens an arpeggio or a
// sweep without smearing it like a reverb would.

#include <cstddef>
#include <vector>

#include "AudioBuffer.h"
#include "OnePole.h"

namespace ovl::synth {

class PingPongDelay {
 public:
  PingPongDelay(double delaySeconds, float feedback, double dampingHz);

  // Wet signal only, for one frame.
  StereoFrame Process(StereoFrame in);
  // Wet signal for a whole buffer, the same length as `dry` (size it to hold the tail).
  AudioBuffer Process(const AudioBuffer& dry);

 private:
  std::vector<float> leftLine;
  std::vector<float> rightLine;
  std::size_t position = 0;
  float feedback;
  OnePole dampLeft;
  OnePole dampRight;
};

}  // namespace ovl::synth
