#include "SoundEffects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <utility>

#include "Instruments.h"
#include "Phasor.h"
#include "PingPongDelay.h"
#include "Reverb.h"
#include "Rng.h"
#include "SoftSaw.h"
#include "Svf.h"
#include "SynthMath.h"

namespace ovl::synth {

static_assert(TIMER_FRAMES == 30694);

namespace {

// Cuts an effect to its length, closes it with a smooth fade and sets its peak level.
AudioBuffer FinishEffect(AudioBuffer audio, double seconds, double fadeSeconds) {
  const std::size_t frames = SecondsToFrames(seconds);
  audio.Resize(frames);
  audio.FadeOutAt(frames, SecondsToFrames(fadeSeconds));
  audio.NormalizePeak(static_cast<float>(DbToGain(EFFECT_PEAK_DB)));
  return audio;
}

// A short room around a dry clip: `wet` of the reverb's output is mixed back in.
void AddRoom(AudioBuffer& audio, double decaySeconds, float wet) {
  Reverb room(decaySeconds, 5000.0, 0.008);
  audio.Mix(room.Process(audio), wet);
}

struct KnockMode {
  double ratio;
  double amplitude;
  double decay;  // seconds
};

// A small struck wooden body: a few quickly decaying modes over a falling pitch, plus a puff of
// filtered noise for the contact. The UI click and the countdown tick are both knocks.
struct Knock {
  double hz;
  std::span<const KnockMode> modes;  // up to four
  double contactHz;                  // lowpass on the contact noise
  float contactLevel;
  double seconds;
  std::uint64_t seed;
};

void AddKnock(AudioBuffer& audio, const Knock& knock) {
  Rng rng(knock.seed);
  Svf contactFilter;
  contactFilter.SetCutoff(knock.contactHz, 0.9);
  std::array<Phasor, 4> phases;
  const std::size_t count = std::min(knock.modes.size(), phases.size());
  const std::size_t frames = SecondsToFrames(knock.seconds);
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / SAMPLE_RATE;
    // Struck wood starts a touch sharp and settles.
    const double pitch = knock.hz * (1.0 + 0.06 * std::exp(-t / 0.004));
    double body = 0.0;
    for (std::size_t m = 0; m < count; ++m) {
      const KnockMode& mode = knock.modes[m];
      body +=
          mode.amplitude * std::exp(-t / mode.decay) * std::sin(TWO_PI * phases[m].Next(pitch * mode.ratio));
    }
    const double contact = knock.contactLevel * contactFilter.Lowpass(rng.Bipolar()) * std::exp(-t / 0.0015);
    const double env = SmoothRamp(t / 0.0006) * EndFade(t, knock.seconds, knock.seconds * 0.4);
    const auto s = static_cast<float>((body + contact) * env);
    audio.Add(i, s, s);
  }
}

}  // namespace

AudioBuffer RenderDefaultClick() {
  // A muted wooden pluck: low, soft and over almost before it starts, so menus never tire.
  constexpr double SECONDS = 0.06;
  static constexpr std::array<KnockMode, 3> MODES = {
      {{1.0, 1.0, 0.011}, {2.71, 0.3, 0.005}, {5.2, 0.1, 0.0025}}};
  AudioBuffer audio(SecondsToFrames(SECONDS));
  AddKnock(audio, Knock{640.0, MODES, 3200.0, 0.35f, SECONDS, 101});
  return FinishEffect(std::move(audio), SECONDS, 0.02);
}

AudioBuffer RenderTapIngame() {
  // A round "thock": a sine whose pitch falls quickly onto G3, a woody overtone and a soft
  // contact noise, in a very small room.
  constexpr double SECONDS = 0.12;
  AudioBuffer audio(SecondsToFrames(SECONDS));
  Rng rng(202);
  Svf contactFilter;
  contactFilter.SetCutoff(2500.0, 0.7);
  Phasor body;
  Phasor overtone;
  const double settleHz = NoteHz(55.0);
  for (std::size_t i = 0; i < audio.Frames(); ++i) {
    const double t = static_cast<double>(i) / SAMPLE_RATE;
    const double hz = settleHz * (1.0 + 0.7 * std::exp(-t / 0.012));
    const double s = std::sin(TWO_PI * body.Next(hz)) * std::exp(-t / 0.04) +
                     0.25 * std::sin(TWO_PI * overtone.Next(hz * 2.3)) * std::exp(-t / 0.012) +
                     0.3 * contactFilter.Lowpass(rng.Bipolar()) * std::exp(-t / 0.002);
    const auto v = static_cast<float>(s * SmoothRamp(t / 0.001));
    audio.Add(i, v, v);
  }
  AddRoom(audio, 0.3, 0.18f);
  return FinishEffect(std::move(audio), SECONDS, 0.04);
}

AudioBuffer RenderPerfectHit(int step) {
  // C5, E5, G5: a major triad climbing one chord tone per consecutive perfect hit, always on
  // the same chime so the player hears one instrument rising.
  static constexpr std::array<double, 3> PITCHES = {72.0, 76.0, 79.0};
  constexpr double SECONDS = 0.55;
  const double pitch = PITCHES[static_cast<std::size_t>(std::clamp(step, 0, 2))];
  AudioBuffer audio(SecondsToFrames(SECONDS));
  PlayChime(audio, Note{0.0, pitch, 0.17, 1.0f, 0.0f});
  // An octave-up glint that dies fast: reads as "sparkle" without changing the note.
  PlayChime(audio, Note{0.0, pitch + 12.0, 0.06, 0.25f, 0.0f});
  AddRoom(audio, 0.9, 0.22f);
  return FinishEffect(std::move(audio), SECONDS, 0.18);
}

AudioBuffer RenderGrowing() {
  // A bright glide from G4 up two octaves that eases into its top note: three detuned soft saws
  // spread across the ears, a lowpass that opens with the pitch, a quickening tremolo for the
  // shimmer, and bouncing echoes that let the top note ring on. Bright, not sharp: the saws
  // stop at their twelfth harmonic, the sweeping lowpass never opens past 5 kHz and a fixed one
  // after it rolls off the top, so next to nothing lies above 8 kHz.
  constexpr double SECONDS = 0.75;
  constexpr double GLIDE = 0.6;
  constexpr double START_PITCH = 67.0;
  constexpr double RISE = 24.0;
  static const SoftSaw WAVE(1.4, 12);
  AudioBuffer audio(SecondsToFrames(SECONDS));
  const double detune = std::exp2(9.0 / 1200.0);
  Phasor low(0.0);
  Phasor mid(0.4);
  Phasor high(0.8);
  Phasor octave;
  Phasor tremolo;
  Svf filterLeft;
  Svf filterRight;
  Svf airFilter;
  // A fixed second stage after the sweeping one: the top octave falls away twice as steeply.
  Svf toneLeft;
  Svf toneRight;
  toneLeft.SetCutoff(6000.0, 0.6);
  toneRight.SetCutoff(6000.0, 0.6);
  Rng rng(303);
  for (std::size_t i = 0; i < audio.Frames(); ++i) {
    const double t = static_cast<double>(i) / SAMPLE_RATE;
    const double x = std::min(t / GLIDE, 1.0);
    const double hz = NoteHz(START_PITCH + RISE * (1.0 - (1.0 - x) * (1.0 - x)));
    if (i % 16 == 0) {
      const double cutoff = std::min(hz * 2.5, 5000.0);
      filterLeft.SetCutoff(cutoff, 1.1);
      filterRight.SetCutoff(cutoff, 1.1);
      airFilter.SetCutoff(std::min(hz * 2.0, 4000.0), 2.0);
    }
    const double shimmer = 1.0 - 0.3 * (0.5 + 0.5 * std::sin(TWO_PI * tremolo.Next(12.0 + 16.0 * x)));
    const float centre = 0.5f * WAVE.At(mid.Next(hz), hz) +
                         0.25f * static_cast<float>(std::sin(TWO_PI * octave.Next(2.0 * hz))) +
                         0.2f * airFilter.Process(rng.Bipolar()).band;
    const float left = toneLeft.Lowpass(filterLeft.Lowpass(WAVE.At(low.Next(hz / detune), hz) + centre));
    const float right = toneRight.Lowpass(filterRight.Lowpass(WAVE.At(high.Next(hz * detune), hz) + centre));
    const auto env = static_cast<float>(shimmer * AttackHoldRelease(t, 0.05, GLIDE - 0.25, 0.2));
    audio.Add(i, left * env, right * env);
  }
  PingPongDelay echoes(0.09, 0.35f, 4500.0);
  audio.Mix(echoes.Process(audio), 0.3f);
  AddRoom(audio, 0.8, 0.2f);
  return FinishEffect(std::move(audio), SECONDS, 0.12);
}

AudioBuffer RenderGameOver() {
  // A minor arpeggio falling F#5, D5, B4, F#4 on soft keys, each a little quieter than the last,
  // with a quiet B-minor pad settling under the final note and a room to fade into. B minor is
  // the menu music's relative minor: the menu's D major comes in under the sting's tail, and
  // every note of the one belongs to the key of the other.
  constexpr double SECONDS = 1.3;
  struct Step {
    double start;
    double pitch;
    float velocity;
    float pan;
  };
  static constexpr std::array<Step, 4> STEPS = {{{0.00, 78.0, 0.9f, -0.25f},
                                                 {0.20, 74.0, 0.78f, 0.15f},
                                                 {0.40, 71.0, 0.66f, -0.1f},
                                                 {0.62, 66.0, 0.58f, 0.2f}}};
  // Each key is let go just after the next one sounds (a short legato overlap), so the phrase
  // falls away instead of piling up; the last one rings to the end.
  constexpr double OVERLAP = 0.12;
  AudioBuffer audio(SecondsToFrames(SECONDS));
  for (std::size_t i = 0; i < STEPS.size(); ++i) {
    const Step& s = STEPS[i];
    const double hold = i + 1 < STEPS.size() ? STEPS[i + 1].start - s.start + OVERLAP : SECONDS - s.start;
    PlayKeys(audio, Note{s.start, s.pitch, hold, s.velocity, s.pan});
  }
  for (const double pitch : {59.0, 62.0}) {
    PlayPad(audio, Note{0.62, pitch, 0.4, 0.12f, 0.0f}, 0.25, 0.6);
  }
  AddRoom(audio, 1.4, 0.3f);
  return FinishEffect(std::move(audio), SECONDS, 0.35);
}

AudioBuffer RenderTimer() {
  // A light, higher knock than the UI click, with a whisper of room. It must be fully silent
  // well before the period ends, so the loop restarts on silence.
  constexpr double TICK_SECONDS = 0.2;
  constexpr double SILENT_FROM = 0.32;
  static constexpr std::array<KnockMode, 3> MODES = {
      {{1.0, 1.0, 0.014}, {2.41, 0.35, 0.006}, {4.9, 0.12, 0.003}}};
  AudioBuffer audio(TIMER_FRAMES);
  AddKnock(audio, Knock{1250.0, MODES, 5000.0, 0.25f, TICK_SECONDS, 404});
  AddRoom(audio, 0.25, 0.15f);
  audio.FadeOutAt(SecondsToFrames(SILENT_FROM), SecondsToFrames(0.08));
  audio.NormalizePeak(static_cast<float>(DbToGain(EFFECT_PEAK_DB)));
  return audio;
}

}  // namespace ovl::synth
