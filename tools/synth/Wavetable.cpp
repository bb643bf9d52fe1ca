/*
 * Stores one waveform cycle, with its first sample repeated at the end.
 */
#include "Wavetable.h"

#include <utility>

namespace ovl::synth {

Wavetable::Wavetable(std::vector<float> cycle) : samples(std::move(cycle)) {
  samples.resize(SIZE, 0.0f);
  samples.push_back(samples.front());
}

}  // namespace ovl::synth
