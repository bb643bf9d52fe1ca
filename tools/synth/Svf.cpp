/*
 * Filters one sample per call; SetCutoff replaces only the coefficients, so the two states carry
 * on through a sweep.
 */
#include "Svf.h"

#include <algorithm>
#include <cmath>

#include "SynthMath.h"

namespace ovl::synth {

void Svf::SetCutoff(double hz, double q) {
  // The tangent below blows up at half the sample rate; 0.45 caps it near 6.3.
  const double cutoff = std::clamp(hz, 10.0, 0.45 * SAMPLE_RATE);
  const double g = std::tan(PI * cutoff / SAMPLE_RATE);
  k = 1.0 / std::max(q, 0.05);
  a1 = 1.0 / (1.0 + g * (g + k));
  a2 = g * a1;
  a3 = g * a2;
}

Svf::Outputs Svf::Process(float x) {
  const double v3 = x - state2;
  const double v1 = a1 * state1 + a2 * v3;
  const double v2 = state2 + a2 * state1 + a3 * v3;
  // Updated last, since v1 and v2 need the previous states.
  state1 = 2.0 * v1 - state1;
  state2 = 2.0 * v2 - state2;
  return {static_cast<float>(v2), static_cast<float>(v1), static_cast<float>(x - k * v1 - v2)};
}

}  // namespace ovl::synth
