/*
 * Does the sample arithmetic on two vectors, one per channel. The constructor and Resize give both
 * the same length, which is why Frames() can read left alone and still hold for right. Sums are
 * not clamped, so mixing may pass full scale until NormalizePeak, built on Peak and Scale, sets
 * the level.
 */
#include "AudioBuffer.h"

#include <algorithm>
#include <cmath>

#include "SynthMath.h"

namespace ovl::synth {

std::size_t SecondsToFrames(double seconds) {
  // Written as a negated comparison so that NaN also gives 0.
  if (!(seconds > 0.0)) return 0;
  return static_cast<std::size_t>(std::llround(seconds * SAMPLE_RATE));
}

Pan PanGains(float position) {
  // Maps -1..1 to 0..PI/2; the centre gives PI/4, about 0.707 on each side, and the squares always
  // add up to 1.
  const double angle = (std::clamp(static_cast<double>(position), -1.0, 1.0) + 1.0) * PI / 4.0;
  return {static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))};
}

AudioBuffer::AudioBuffer(std::size_t frames) : left(frames, 0.0f), right(frames, 0.0f) {}

double AudioBuffer::Seconds() const { return static_cast<double>(Frames()) / SAMPLE_RATE; }

void AudioBuffer::Mix(const AudioBuffer& other, float gain, std::size_t offset) {
  // Also keeps the unsigned subtraction below from wrapping round.
  if (offset >= Frames()) return;
  const std::size_t count = std::min(other.Frames(), Frames() - offset);
  for (std::size_t i = 0; i < count; ++i) {
    left[offset + i] += other.left[i] * gain;
    right[offset + i] += other.right[i] * gain;
  }
}

void AudioBuffer::Scale(float gain) {
  for (float& s : left) s *= gain;
  for (float& s : right) s *= gain;
}

void AudioBuffer::Resize(std::size_t frames) {
  left.resize(frames, 0.0f);
  right.resize(frames, 0.0f);
}

float AudioBuffer::Peak() const {
  float peak = 0.0f;
  for (const float s : left) peak = std::max(peak, std::abs(s));
  for (const float s : right) peak = std::max(peak, std::abs(s));
  return peak;
}

void AudioBuffer::NormalizePeak(float targetPeak) {
  const float peak = Peak();
  // A silent buffer would otherwise divide by zero.
  if (peak <= 0.0f) return;
  Scale(targetPeak / peak);
}

void AudioBuffer::FadeOutAt(std::size_t endFrame, std::size_t fadeFrames) {
  const std::size_t end = std::min(endFrame, Frames());
  std::fill(left.begin() + static_cast<std::ptrdiff_t>(end), left.end(), 0.0f);
  std::fill(right.begin() + static_cast<std::ptrdiff_t>(end), right.end(), 0.0f);
  if (end == 0 || fadeFrames == 0) return;
  // The last kept frame gets gain 0, so a clip faded at its own end finishes on silence.
  const std::size_t first = end > fadeFrames ? end - fadeFrames : 0;
  for (std::size_t i = first; i < end; ++i) {
    // With endFrame 1000 and fadeFrames 100 this runs from 0.99 at frame 900 to 0 at frame 999.
    const double remaining = static_cast<double>(end - 1 - i) / static_cast<double>(fadeFrames);
    const auto gain = static_cast<float>(SmoothRamp(remaining));
    left[i] *= gain;
    right[i] *= gain;
  }
}

void AudioBuffer::FoldInto(std::size_t loopFrames) {
  if (loopFrames == 0) {
    Resize(0);
    return;
  }
  for (std::size_t i = loopFrames; i < Frames(); ++i) {
    // Reads only past the loop and writes only inside it; with a loop of 100, frames 130 and 230
    // both land on 30.
    left[i % loopFrames] += left[i];
    right[i % loopFrames] += right[i];
  }
  Resize(loopFrames);
}

}  // namespace ovl::synth
