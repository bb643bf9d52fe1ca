/*
 * Runs two equally long circular delay lines that feed each other through damping filters, sharing
 * one position.
 */
#include "PingPongDelay.h"

#include <algorithm>

namespace ovl::synth {

// At least one frame long, so the wrap never divides by zero. The right line copies the left one's
// size, so leftLine must stay declared first.
PingPongDelay::PingPongDelay(double delaySeconds, float feedbackGain, double dampingHz)
    : leftLine(std::max<std::size_t>(1, SecondsToFrames(delaySeconds)), 0.0f),
      rightLine(leftLine.size(), 0.0f),
      feedback(feedbackGain),
      dampLeft(dampingHz),
      dampRight(dampingHz) {}

StereoFrame PingPongDelay::Process(StereoFrame in) {
  // Both slots are read before being overwritten: they hold what went in one delay ago.
  const float outLeft = leftLine[position];
  const float outRight = rightLine[position];
  // The dry signal enters on the left only; each line then feeds the other ear.
  leftLine[position] = 0.5f * (in.left + in.right) + feedback * dampRight.Lowpass(outRight);
  rightLine[position] = feedback * dampLeft.Lowpass(outLeft);
  position = (position + 1) % leftLine.size();
  return {outLeft, outRight};
}

AudioBuffer PingPongDelay::Process(const AudioBuffer& dry) {
  AudioBuffer wet(dry.Frames());
  for (std::size_t i = 0; i < dry.Frames(); ++i) {
    const StereoFrame out = Process(dry.At(i));
    wet.Add(i, out.left, out.right);
  }
  return wet;
}

}  // namespace ovl::synth
