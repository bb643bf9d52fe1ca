#include "SoftSaw.h"

#include <algorithm>
#include <cmath>

#include "SynthMath.h"

namespace ovl::synth {

namespace {
// Harmonics fade out over the band below this ceiling, so a glide never switches one on or off
// abruptly (that would be heard as a zipper).
constexpr double HARMONIC_CEILING_HZ = 0.42 * SAMPLE_RATE;
constexpr double HARMONIC_FADE_HZ = 0.06 * SAMPLE_RATE;
}  // namespace

SoftSaw::SoftSaw(double rolloff, int maxHarmonics) {
  const int count = std::max(1, maxHarmonics);
  double power = 0.0;
  for (int k = 1; k <= count; ++k) {
    const double a = std::pow(static_cast<double>(k), -rolloff);
    amplitudes.push_back(static_cast<float>(a));
    power += a * a;
  }
  const double norm = 1.0 / std::sqrt(power);
  for (float& a : amplitudes) a = static_cast<float>(a * norm);
}

float SoftSaw::At(double cycles, double hz) const {
  // Harmonics below the fade band play at full strength; the few inside it taper to nothing.
  const double fullBelow = (HARMONIC_CEILING_HZ - HARMONIC_FADE_HZ) / hz;
  const double audibleBelow = HARMONIC_CEILING_HZ / hz;
  const std::size_t count =
      std::min(amplitudes.size(), static_cast<std::size_t>(std::max(audibleBelow, 0.0)));
  const std::size_t fullCount = std::min(count, static_cast<std::size_t>(std::max(fullBelow, 0.0)));

  // sin(k x) by the Chebyshev recurrence: one multiply-add per harmonic instead of a sine call.
  const double x = TWO_PI * cycles;
  const double twoCos = 2.0 * std::cos(x);
  double previous = 0.0;
  double current = std::sin(x);
  double sum = 0.0;
  for (std::size_t k = 0; k < count; ++k) {
    double weight = amplitudes[k];
    if (k >= fullCount) weight *= (audibleBelow - static_cast<double>(k + 1)) * (hz / HARMONIC_FADE_HZ);
    sum += weight * current;
    const double next = twoCos * current - previous;
    previous = current;
    current = next;
  }
  return static_cast<float>(sum);
}

Wavetable SoftSaw::CycleFor(double hz) const {
  std::vector<float> cycle(Wavetable::SIZE);
  for (std::size_t i = 0; i < cycle.size(); ++i) {
    cycle[i] = At(static_cast<double>(i) / static_cast<double>(Wavetable::SIZE), hz);
  }
  return Wavetable(std::move(cycle));
}

}  // namespace ovl::synth
