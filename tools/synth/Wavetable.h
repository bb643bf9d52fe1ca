#pragma once
// One cycle of a fixed-pitch waveform, finely sampled. Notes that hold one pitch read it instead
// of summing their harmonics every sample, which keeps the loops quick to render.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace ovl::synth {

class Wavetable {
 public:
  static constexpr std::size_t SIZE = 4096;

  // `cycle` holds SIZE samples of one period.
  explicit Wavetable(std::vector<float> cycle);

  // Linear interpolation at a phase in cycles (0..1). Inline: it runs for every voice sample.
  float At(double cycles) const {
    const double position = (cycles - std::floor(cycles)) * static_cast<double>(SIZE);
    const auto index = std::min(static_cast<std::size_t>(position), SIZE - 1);
    const auto fraction = static_cast<float>(position - static_cast<double>(index));
    return samples[index] + fraction * (samples[index + 1] - samples[index]);
  }

 private:
  std::vector<float> samples;  // SIZE + 1: the first sample repeated, so reads never wrap
};

}  // namespace ovl::synth
