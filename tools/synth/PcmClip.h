#pragma once
// A clip as it is stored: interleaved 16-bit samples, and its RIFF/WAVE encoding both ways.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "AudioBuffer.h"
#include "engine/Result.h"
#include "SynthMath.h"

namespace ovl::synth {

struct PcmClip {
  int channels = 2;
  int sampleRate = SAMPLE_RATE;
  std::vector<std::int16_t> samples;  // interleaved, left first

  std::size_t Frames() const {
    return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0;
  }
  double Seconds() const { return sampleRate > 0 ? static_cast<double>(Frames()) / sampleRate : 0.0; }
};

// Rounds to the nearest 16-bit step; anything beyond full scale is held at full scale.
PcmClip ToPcm16(const AudioBuffer& audio);

// A canonical 44-byte-header PCM WAV file.
std::vector<std::uint8_t> EncodeWav(const PcmClip& clip);

// Reads a 16-bit PCM RIFF/WAVE file; anything else fails, saying why.
Result<PcmClip> DecodeWav(std::span<const std::uint8_t> bytes);

}  // namespace ovl::synth
