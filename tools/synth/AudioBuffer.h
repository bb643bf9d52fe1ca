#pragma once
// A stereo float buffer: what every voice renders into and every effect reads, before the
// finished clip is quantised to 16-bit.

#include <cstddef>
#include <span>
#include <vector>

namespace ovl::synth {

// Frames for a duration in seconds, rounded to the nearest frame (0 for negative times).
std::size_t SecondsToFrames(double seconds);

struct StereoFrame {
  float left = 0.0f;
  float right = 0.0f;
};

struct Pan {
  float left = 0.0f;
  float right = 0.0f;
};

// Equal-power pan, -1 hard left .. +1 hard right: a voice keeps its loudness wherever it sits.
Pan PanGains(float position);

class AudioBuffer {
 public:
  AudioBuffer() = default;
  explicit AudioBuffer(std::size_t frames);

  std::size_t Frames() const { return left.size(); }
  double Seconds() const;
  std::span<float> Left() { return left; }
  std::span<float> Right() { return right; }
  std::span<const float> Left() const { return left; }
  std::span<const float> Right() const { return right; }
  StereoFrame At(std::size_t frame) const { return {left[frame], right[frame]}; }

  // Frames past the end are dropped: a voice may ring on past a clip that is cut short.
  void Add(std::size_t frame, float l, float r) {
    if (frame >= left.size()) return;
    left[frame] += l;
    right[frame] += r;
  }
  void Mix(const AudioBuffer& other, float gain, std::size_t offset = 0);
  void Scale(float gain);
  void Resize(std::size_t frames);

  float Peak() const;
  // Scales so the loudest sample sits at `targetPeak`; a silent buffer stays silent.
  void NormalizePeak(float targetPeak);

  // Smooth fade that reaches exactly zero at `endFrame`; everything from there on is zeroed.
  void FadeOutAt(std::size_t endFrame, std::size_t fadeFrames);

  // Turns one rendered pass of a loop, tails and all, into the loop itself: everything past
  // `loopFrames` is added back onto the start (as often as it wraps), which is exactly what the
  // previous time round would have left ringing there. Then the buffer is cut to `loopFrames`.
  void FoldInto(std::size_t loopFrames);

 private:
  std::vector<float> left;
  std::vector<float> right;
};

}  // namespace ovl::synth
