#include "Reverb.h"

#include <algorithm>
#include <cmath>

#include "SynthMath.h"

namespace ovl::synth {

namespace {
// Line lengths 26-63 ms, all prime so their echoes never line up into a pitched ring.
constexpr std::array<std::size_t, 8> LINE_FRAMES = {1153, 1327, 1559, 1801, 2053, 2293, 2531, 2797};
constexpr std::array<std::size_t, 2> DIFFUSE_LEFT = {211, 547};
constexpr std::array<std::size_t, 2> DIFFUSE_RIGHT = {241, 593};
constexpr float DIFFUSE_GAIN = 0.6f;

// Orthogonal 8x8 mix (fast Walsh-Hadamard, scaled): every line feeds every other with no gain,
// so the decay is set by the per-line gains alone.
void Hadamard8(std::array<float, 8>& v) {
  for (std::size_t span = 1; span < 8; span *= 2) {
    for (std::size_t i = 0; i < 8; i += 2 * span) {
      for (std::size_t j = i; j < i + span; ++j) {
        const float a = v[j];
        const float b = v[j + span];
        v[j] = a + b;
        v[j + span] = a - b;
      }
    }
  }
  const float scale = 1.0f / std::sqrt(8.0f);
  for (float& x : v) x *= scale;
}
}  // namespace

float Reverb::Allpass::Process(float x) {
  const float delayed = line.Read();
  const float input = x + DIFFUSE_GAIN * delayed;
  line.Write(input);
  return delayed - DIFFUSE_GAIN * input;
}

Reverb::Reverb(double decaySeconds, double dampingHz, double preDelaySeconds) {
  const std::size_t preFrames = std::max<std::size_t>(1, SecondsToFrames(preDelaySeconds));
  preDelayLeft.samples.assign(preFrames, 0.0f);
  preDelayRight.samples.assign(preFrames, 0.0f);
  for (std::size_t i = 0; i < 2; ++i) {
    diffuseLeft[i].line.samples.assign(DIFFUSE_LEFT[i], 0.0f);
    diffuseRight[i].line.samples.assign(DIFFUSE_RIGHT[i], 0.0f);
  }
  for (std::size_t i = 0; i < LINES; ++i) {
    lines[i].samples.assign(LINE_FRAMES[i], 0.0f);
    // -60 dB after decaySeconds, whatever the line's length.
    const double frames = static_cast<double>(LINE_FRAMES[i]);
    gains[i] = static_cast<float>(std::pow(10.0, -3.0 * frames / (decaySeconds * SAMPLE_RATE)));
    damping[i].SetCutoff(dampingHz);
  }
}

StereoFrame Reverb::Process(StereoFrame in) {
  float left = preDelayLeft.Read();
  float right = preDelayRight.Read();
  preDelayLeft.Write(in.left);
  preDelayRight.Write(in.right);
  for (Allpass& a : diffuseLeft) left = a.Process(left);
  for (Allpass& a : diffuseRight) right = a.Process(right);

  std::array<float, LINES> outs{};
  for (std::size_t i = 0; i < LINES; ++i) outs[i] = damping[i].Lowpass(lines[i].Read()) * gains[i];
  std::array<float, LINES> feedback = outs;
  Hadamard8(feedback);
  for (std::size_t i = 0; i < LINES; ++i) {
    // Left feeds the even lines, right the odd ones; alternating signs keep the two ears apart.
    const float input = (i % 2 == 0 ? left : right) * ((i / 2) % 2 == 0 ? 1.0f : -1.0f);
    lines[i].Write(feedback[i] + input);
  }
  const float wetLeft = outs[0] - outs[2] + outs[4] - outs[6] + 0.3f * (outs[1] + outs[5]);
  const float wetRight = outs[1] - outs[3] + outs[5] - outs[7] + 0.3f * (outs[0] + outs[4]);
  return {wetLeft * 0.5f, wetRight * 0.5f};
}

AudioBuffer Reverb::Process(const AudioBuffer& dry) {
  AudioBuffer wet(dry.Frames());
  for (std::size_t i = 0; i < dry.Frames(); ++i) {
    const StereoFrame out = Process(dry.At(i));
    wet.Add(i, out.left, out.right);
  }
  return wet;
}

}  // namespace ovl::synth
