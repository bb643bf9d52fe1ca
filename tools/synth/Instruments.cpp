#include "Instruments.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "Phasor.h"
#include "Rng.h"
#include "SoftSaw.h"
#include "Svf.h"
#include "SynthMath.h"
#include "Wavetable.h"

namespace ovl::synth {

namespace {

// Filters that follow an envelope are retuned every few frames: inaudible, and far cheaper
// than a tan() per sample.
constexpr std::size_t CONTROL_FRAMES = 16;

// Runs `sample(t)` (a mono float) for every frame of `seconds`, scaled by velocity and panned.
template <typename SampleFn>
void RenderMono(AudioBuffer& out, const Note& note, double seconds, SampleFn&& sample) {
  const std::size_t start = SecondsToFrames(note.start);
  const std::size_t frames = SecondsToFrames(seconds);
  const Pan pan = PanGains(note.pan);
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / SAMPLE_RATE;
    const float s = static_cast<float>(sample(t)) * note.velocity;
    out.Add(start + i, s * pan.left, s * pan.right);
  }
}

// Same for a voice that is stereo by itself; the note's pan then only tilts the balance.
template <typename SampleFn>
void RenderStereo(AudioBuffer& out, const Note& note, double seconds, SampleFn&& sample) {
  const std::size_t start = SecondsToFrames(note.start);
  const std::size_t frames = SecondsToFrames(seconds);
  const Pan pan = PanGains(note.pan);
  const float leftGain = pan.left * std::numbers::sqrt2_v<float> * note.velocity;
  const float rightGain = pan.right * std::numbers::sqrt2_v<float> * note.velocity;
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / SAMPLE_RATE;
    const StereoFrame s = sample(t);
    out.Add(start + i, s.left * leftGain, s.right * rightGain);
  }
}

// Each noisy note gets its own fixed seed from where it sits, so it sounds the same on every
// build however the rest of the score changes.
std::uint64_t NoteSeed(const Note& note, std::uint64_t salt) {
  return SecondsToFrames(note.start) * 1000003ull +
         static_cast<std::uint64_t>(std::llround(note.pitch * 100.0)) + salt * 7919ull;
}

double Cents(double cents) { return std::exp2(cents / 1200.0); }

}  // namespace

void PlayChime(AudioBuffer& out, const Note& note) {
  struct Mode {
    double ratio;
    double amplitude;
    double decayShare;  // of the fundamental's ring time
  };
  // A tuned bar's partials (the marimba's near-4x mode gives the wooden-bell colour); the upper
  // ones die first, as on a real bar.
  static constexpr std::array<Mode, 3> MODES = {{{1.0, 1.0, 1.0}, {2.0, 0.3, 0.5}, {3.93, 0.16, 0.16}}};
  const double hz = NoteHz(note.pitch);
  const double ring = std::max(note.length, 0.01);
  const double seconds = ring * 7.0;
  const double spread = Cents(1.5);
  Rng rng(NoteSeed(note, 1));
  Svf strike;
  strike.SetCutoff(std::min(hz * 4.0, 9000.0), 1.2);
  RenderStereo(out, note, seconds, [&](double t) {
    double left = 0.0;
    double right = 0.0;
    for (const Mode& m : MODES) {
      const double env = m.amplitude * std::exp(-t / (ring * m.decayShare));
      left += env * std::sin(TWO_PI * hz * m.ratio / spread * t);
      right += env * std::sin(TWO_PI * hz * m.ratio * spread * t);
    }
    // The mallet's contact: a few milliseconds of tuned noise.
    const double contact = 0.3 * strike.Process(rng.Bipolar()).band * std::exp(-t / 0.004);
    const double env = SmoothRamp(t / 0.0015) * EndFade(t, seconds, seconds * 0.3);
    return StereoFrame{static_cast<float>((left + contact) * env),
                       static_cast<float>((right + contact) * env)};
  });
}

void PlayKeys(AudioBuffer& out, const Note& note) {
  constexpr double RELEASE = 0.3;
  const double hz = NoteHz(note.pitch);
  // Higher keys die away sooner, as on a real piano.
  const double decay = 1.1 * std::exp2(-(note.pitch - 60.0) / 24.0);
  const double seconds = note.length + RELEASE;
  const double strike = 0.4 + 0.8 * note.velocity;
  RenderMono(out, note, seconds, [=](double t) {
    const double index = 0.15 + strike * std::exp(-t / 0.12);
    const double modulator = std::sin(TWO_PI * hz * t);
    const double carrier = std::sin(TWO_PI * hz * t + index * modulator);
    return carrier * AttackDecay(t, 0.004, decay) * EndFade(t, seconds, RELEASE);
  });
}

void PlayPad(AudioBuffer& out, const Note& note, double attackSeconds, double releaseSeconds) {
  static const SoftSaw WAVE(1.6, 12);
  const double hz = NoteHz(note.pitch);
  const double hold = std::max(0.0, note.length - attackSeconds);
  const double seconds = attackSeconds + hold + releaseSeconds;
  const double detune = Cents(7.0);
  const Wavetable wave = WAVE.CycleFor(hz * detune);
  // Each note breathes at its own point in the cycle, so a chord shimmers instead of pumping.
  const double breathPhase = std::fmod(note.pitch * 0.377, 1.0);
  Phasor lowOsc(0.0);
  Phasor midOsc(0.31);
  Phasor highOsc(0.67);
  Svf filterLeft;
  Svf filterRight;
  std::size_t frame = 0;
  RenderStereo(out, note, seconds, [&](double t) {
    if (frame++ % CONTROL_FRAMES == 0) {
      const double breath = 1.0 + 0.25 * std::sin(TWO_PI * (0.11 * t + breathPhase));
      const double cutoff = std::min(hz * 2.5, 2400.0) * breath + 150.0;
      filterLeft.SetCutoff(cutoff, 0.6);
      filterRight.SetCutoff(cutoff, 0.6);
    }
    const float mid = 0.6f * wave.At(midOsc.Next(hz));
    const float left = wave.At(lowOsc.Next(hz / detune)) + mid;
    const float right = wave.At(highOsc.Next(hz * detune)) + mid;
    const auto env = static_cast<float>(AttackHoldRelease(t, attackSeconds, hold, releaseSeconds));
    return StereoFrame{filterLeft.Lowpass(left) * env, filterRight.Lowpass(right) * env};
  });
}

void PlaySubBass(AudioBuffer& out, const Note& note) {
  constexpr double ATTACK = 0.3;
  constexpr double RELEASE = 1.2;
  const double hz = NoteHz(note.pitch);
  const double hold = std::max(0.0, note.length - ATTACK);
  const double seconds = ATTACK + hold + RELEASE;
  RenderMono(out, note, seconds, [=](double t) {
    const double x = TWO_PI * hz * t;
    const double tone = std::sin(x) + 0.3 * std::sin(2.0 * x) + 0.08 * std::sin(3.0 * x);
    return tone * AttackHoldRelease(t, ATTACK, hold, RELEASE);
  });
}

void PlayPulseBass(AudioBuffer& out, const Note& note) {
  static const SoftSaw WAVE(1.0, 40);
  constexpr double RELEASE = 0.05;
  const double hz = NoteHz(note.pitch);
  const double seconds = note.length + RELEASE;
  const Wavetable wave = WAVE.CycleFor(hz);
  Phasor phase;
  Svf filter;
  std::size_t frame = 0;
  RenderMono(out, note, seconds, [&](double t) {
    if (frame++ % CONTROL_FRAMES == 0) {
      filter.SetCutoff(hz * 1.5 + 1400.0 * note.velocity * std::exp(-t / 0.05), 0.9);
    }
    const double cycles = phase.Next(hz);
    const double tone = filter.Lowpass(0.8f * wave.At(cycles)) + 0.7 * std::sin(TWO_PI * cycles);
    return tone * AttackDecay(t, 0.003, 0.35) * EndFade(t, seconds, RELEASE);
  });
}

void PlayPluck(AudioBuffer& out, const Note& note) {
  static const SoftSaw WAVE(1.2, 24);
  const double hz = NoteHz(note.pitch);
  const double decay = std::max(note.length, 0.01);
  const double seconds = decay * 6.0;
  const double detune = Cents(6.0);
  const Wavetable wave = WAVE.CycleFor(hz * detune);
  Phasor leftOsc(0.0);
  Phasor rightOsc(0.5);
  Svf filterLeft;
  Svf filterRight;
  std::size_t frame = 0;
  RenderStereo(out, note, seconds, [&](double t) {
    if (frame++ % CONTROL_FRAMES == 0) {
      // The filter opens with the pluck and closes faster than the note fades: a soft "tick".
      const double cutoff = std::min(hz * (1.5 + 6.0 * std::exp(-t / 0.04)), 12000.0);
      filterLeft.SetCutoff(cutoff, 0.8);
      filterRight.SetCutoff(cutoff, 0.8);
    }
    const auto env = static_cast<float>(AttackDecay(t, 0.002, decay) * EndFade(t, seconds, seconds * 0.3));
    const float left = filterLeft.Lowpass(wave.At(leftOsc.Next(hz / detune)));
    const float right = filterRight.Lowpass(wave.At(rightOsc.Next(hz * detune)));
    return StereoFrame{left * env, right * env};
  });
}

void PlayKick(AudioBuffer& out, const Note& note) {
  constexpr double SECONDS = 0.4;
  Phasor phase;
  RenderMono(out, note, SECONDS, [&](double t) {
    const double hz = 50.0 + 100.0 * std::exp(-t / 0.025);
    return std::sin(TWO_PI * phase.Next(hz)) * AttackDecay(t, 0.002, 0.12) * EndFade(t, SECONDS, 0.1);
  });
}

void PlayHat(AudioBuffer& out, const Note& note) {
  const double decay = std::max(note.length, 0.005);
  const double seconds = decay * 9.0;
  Rng rng(NoteSeed(note, 2));
  // A soft shaker rather than a sizzling cymbal: the noise is kept between about 4.5 and 8 kHz,
  // and two lowpass stages roll off what lies above, which only tires the ear over a long game.
  Svf highpass;
  highpass.SetCutoff(4500.0, 0.7);
  Svf soften;
  soften.SetCutoff(7500.0, 0.6);
  Svf softenMore;
  softenMore.SetCutoff(7500.0, 0.6);
  RenderMono(out, note, seconds, [&](double t) {
    const float hiss = 2.4f * softenMore.Lowpass(soften.Lowpass(highpass.Highpass(rng.Bipolar())));
    return hiss * AttackDecay(t, 0.001, decay) * EndFade(t, seconds, seconds * 0.3);
  });
}

void PlaySnare(AudioBuffer& out, const Note& note) {
  constexpr double SECONDS = 0.45;
  Rng rng(NoteSeed(note, 3));
  // The rattle is noise around 1.9 kHz; a band filter alone still lets a thin wash through up
  // to the top of hearing, which twice a bar for a whole game tires the ear, so two lowpass
  // stages close it above about 5 kHz, like a snare heard through a warm room.
  Svf band;
  band.SetCutoff(1900.0, 0.8);
  Svf soften;
  soften.SetCutoff(5000.0, 0.6);
  Svf softenMore;
  softenMore.SetCutoff(5000.0, 0.6);
  Phasor body;
  RenderMono(out, note, SECONDS, [&](double t) {
    const float rattle = softenMore.Lowpass(soften.Lowpass(band.Process(rng.Bipolar()).band));
    const double noise = 3.4 * rattle * std::exp(-t / 0.08);
    const double tone =
        0.8 * std::sin(TWO_PI * body.Next(180.0 + 60.0 * std::exp(-t / 0.01))) * std::exp(-t / 0.04);
    return (noise + tone) * SmoothRamp(t / 0.0015) * EndFade(t, SECONDS, 0.15);
  });
}

}  // namespace ovl::synth
