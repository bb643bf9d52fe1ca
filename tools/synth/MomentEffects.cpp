/*
 * Synthesizes two short stereo clips, one computed sample by sample and the other placed note by
 * note. Both fill a dry buffer, mix a reverb of that buffer back into it, then pass through Finish
 * for length, fade and level. Oscillators, filters and the fixed-seed noise source are local to
 * the render call.
 */
#include "MomentEffects.h"

#include <array>
#include <cmath>
#include <utility>

#include "Instruments.h"
#include "Phasor.h"
#include "Reverb.h"
#include "Rng.h"
#include "SoundEffects.h"
#include "Svf.h"
#include "SynthMath.h"

namespace ovl::synth {

namespace {

// The order matters: the fade is placed against the final length, and the peak is normalized last
// so that it is measured on the faded clip.
AudioBuffer Finish(AudioBuffer audio, double seconds, double fadeSeconds) {
  const std::size_t frames = SecondsToFrames(seconds);
  audio.Resize(frames);
  audio.FadeOutAt(frames, SecondsToFrames(fadeSeconds));
  audio.NormalizePeak(static_cast<float>(DbToGain(EFFECT_PEAK_DB)));
  return audio;
}

}  // namespace

AudioBuffer RenderMiss() {
  constexpr double SECONDS = 0.55;
  AudioBuffer audio(SecondsToFrames(SECONDS));
  Phasor left;
  Phasor right;
  Phasor thump;
  Svf filterLeft;
  Svf filterRight;
  Svf noiseFilter;
  noiseFilter.SetCutoff(900.0, 0.7);
  Rng rng(505);
  // From A2 down to D2 (a fifth), easing out.
  const double fromHz = NoteHz(45.0);
  const double toHz = NoteHz(38.0);
  // 14 cents each way: left divides by this ratio and right multiplies, leaving them 28 cents
  // apart around the same centre.
  const double detune = std::exp2(14.0 / 1200.0);
  for (std::size_t i = 0; i < audio.Frames(); ++i) {
    const double t = static_cast<double>(i) / SAMPLE_RATE;
    const double x = std::min(t / 0.4, 1.0);
    // Interpolating the ratio makes the glide even in semitones. At 0.2 s, x is 0.5 and the
    // exponent 0.75, so 5.25 of the 7 semitones have passed; from 0.4 s the pitch holds.
    const double hz = fromHz * std::pow(toHz / fromHz, 1.0 - (1.0 - x) * (1.0 - x));
    // Frame 0 passes this test, so both filters have a cutoff before their first sample.
    if (i % 16 == 0) {
      const double cutoff = 1800.0 * std::exp(-t / 0.12) + 220.0;
      filterLeft.SetCutoff(cutoff, 1.3);
      filterRight.SetCutoff(cutoff, 1.3);
    }
    // A square-ish tone (sine through a soft clip) gives the lowpass something to close on.
    const auto tone = [&](Phasor& p, double f) { return std::tanh(2.5 * std::sin(TWO_PI * p.Next(f))); };
    const double body = std::sin(TWO_PI * thump.Next(NoteHz(33.0) * (1.0 + 1.5 * std::exp(-t / 0.01)))) *
                        std::exp(-t / 0.06);
    const double noise = 0.25 * noiseFilter.Lowpass(rng.Bipolar()) * std::exp(-t / 0.02);
    const double env = SmoothRamp(t / 0.004) * std::exp(-t / 0.28);
    const float l = filterLeft.Lowpass(static_cast<float>(0.6 * tone(left, hz / detune)));
    const float r = filterRight.Lowpass(static_cast<float>(0.6 * tone(right, hz * detune)));
    const auto common = static_cast<float>(0.8 * body + noise);
    audio.Add(i, static_cast<float>((l + common) * env), static_cast<float>((r + common) * env));
  }
  Reverb room(0.5, 3000.0, 0.01);
  audio.Mix(room.Process(audio), 0.15f);
  return Finish(std::move(audio), SECONDS, 0.12);
}

AudioBuffer RenderNewBest() {
  constexpr double SECONDS = 1.1;
  static constexpr std::array<double, 4> PITCHES = {74.0, 78.0, 81.0, 86.0};
  static constexpr std::array<float, 4> PANS = {-0.3f, 0.1f, -0.1f, 0.3f};
  AudioBuffer audio(SecondsToFrames(SECONDS));
  for (std::size_t i = 0; i < PITCHES.size(); ++i) {
    // The fourth note starts at 0.21 s, the start time written into the pads below; change them
    // together.
    const double start = 0.07 * static_cast<double>(i);
    const float velocity = 0.7f + 0.1f * static_cast<float>(i);
    PlayChime(audio, Note{start, PITCHES[i], i + 1 < PITCHES.size() ? 0.16 : 0.3, velocity, PANS[i]});
    PlayChime(audio, Note{start, PITCHES[i] + 12.0, 0.05, 0.2f, -PANS[i]});
  }
  // The chord rings under the last note.
  for (const double pitch : {62.0, 66.0, 69.0}) PlayPad(audio, Note{0.21, pitch, 0.35, 0.1f, 0.0f}, 0.08, 0.45);
  Reverb room(1.1, 6000.0, 0.01);
  audio.Mix(room.Process(audio), 0.25f);
  return Finish(std::move(audio), SECONDS, 0.3);
}

}  // namespace ovl::synth
