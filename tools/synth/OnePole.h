#pragma once
// One-pole filter: the gentlest lowpass, used for damping inside feedback loops where anything
// steeper would colour every repeat.

#include <cmath>

#include "SynthMath.h"

namespace ovl::synth {

class OnePole {
 public:
  explicit OnePole(double cutoffHz = 1000.0) { SetCutoff(cutoffHz); }

  void SetCutoff(double hz) { coefficient = static_cast<float>(1.0 - std::exp(-TWO_PI * hz / SAMPLE_RATE)); }
  float Lowpass(float x) {
    state += coefficient * (x - state);
    return state;
  }
  float Highpass(float x) { return x - Lowpass(x); }

 private:
  float coefficient = 1.0f;
  float state = 0.0f;
};

}  // namespace ovl::synth
