#pragma once
// A sawtooth summed from its harmonics with an extra roll-off: warm rather than buzzy, and free
// of aliasing because harmonics fade out before they reach a safe ceiling below Nyquist.

#include <vector>

#include "Wavetable.h"

namespace ovl::synth {

class SoftSaw {
 public:
  // Harmonic k gets amplitude 1/k^rolloff (1 is a true saw, 2 is close to a triangle's warmth).
  SoftSaw(double rolloff, int maxHarmonics);

  // Sample at `cycles` for a fundamental of `hz`; its loudness matches a unit sine.
  float At(double cycles, double hz) const;

  // One cycle with exactly the harmonics a note of `hz` gets, for notes that keep their pitch.
  Wavetable CycleFor(double hz) const;

 private:
  std::vector<float> amplitudes;  // [k - 1] is harmonic k
};

}  // namespace ovl::synth
