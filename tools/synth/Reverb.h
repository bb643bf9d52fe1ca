#pragma once
// A small stereo room: input diffusion into an eight-line feedback delay network. Gives the
// clips and loops a soft space around them without a sample of a real room.

#include <array>
#include <cstddef>
#include <vector>

#include "AudioBuffer.h"
#include "OnePole.h"

namespace ovl::synth {

class Reverb {
 public:
  // `decaySeconds` is the time to fall by 60 dB; `dampingHz` sets how fast the highs die first.
  Reverb(double decaySeconds, double dampingHz, double preDelaySeconds);

  // Wet signal only, for one frame.
  StereoFrame Process(StereoFrame in);
  // Wet signal for a whole buffer, the same length as `dry` (size it to hold the tail).
  AudioBuffer Process(const AudioBuffer& dry);

 private:
  static constexpr std::size_t LINES = 8;

  struct DelayLine {
    std::vector<float> samples;
    std::size_t position = 0;
    float Read() const { return samples[position]; }
    void Write(float value) {
      samples[position] = value;
      position = (position + 1) % samples.size();
    }
  };

  // Schroeder allpass: smears each input click into a burst before it enters the network, so
  // the first echoes are already dense.
  struct Allpass {
    DelayLine line;
    float Process(float x);
  };

  DelayLine preDelayLeft;
  DelayLine preDelayRight;
  std::array<Allpass, 2> diffuseLeft;
  std::array<Allpass, 2> diffuseRight;
  std::array<DelayLine, LINES> lines;
  std::array<float, LINES> gains{};
  std::array<OnePole, LINES> damping;
};

}  // namespace ovl::synth
