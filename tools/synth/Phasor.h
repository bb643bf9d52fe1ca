#pragma once
// Oscillator phase in cycles, kept in double so a note many seconds long keeps its pitch exact
// and a gliding pitch stays continuous.

#include <cmath>

#include "SynthMath.h"

namespace ovl::synth {

class Phasor {
 public:
  explicit Phasor(double startCycles = 0.0) : phase(startCycles) {}

  // Returns the current phase, then advances by one frame at `hz`.
  double Next(double hz) {
    const double current = phase;
    phase += hz / SAMPLE_RATE;
    phase -= std::floor(phase);
    return current;
  }

 private:
  double phase;
};

}  // namespace ovl::synth
