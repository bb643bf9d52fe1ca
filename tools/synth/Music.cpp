#include "Music.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include "Instruments.h"
#include "PingPongDelay.h"
#include "Reverb.h"
#include "SynthMath.h"

namespace ovl::synth {

namespace {

// Every voice and effect has died below -100 dB this long after the loop's last note. One pass
// of the score is rendered with this much room after it, then folded back onto the start.
constexpr double TAIL_SECONDS = 8.0;

struct Chord {
  std::vector<double> pad;  // sustained voicing, low to high
  std::vector<double> arp;  // tones the arpeggio walks through, low to high
  double bass = 0.0;
};

struct Tempo {
  double bpm;
  double Seconds(double beats) const { return beats * 60.0 / bpm; }
};

// One pass of the score plus room for every tail.
struct LoopLength {
  std::size_t loopFrames;
  std::size_t renderFrames;
};

LoopLength LoopFor(const Tempo& tempo, double beats) {
  const std::size_t loopFrames = SecondsToFrames(tempo.Seconds(beats));
  return {loopFrames, loopFrames + SecondsToFrames(TAIL_SECONDS)};
}

// Wraps the rendered pass onto itself and sets the music's level.
AudioBuffer FinishLoop(AudioBuffer mix, std::size_t loopFrames) {
  mix.FoldInto(loopFrames);
  mix.NormalizePeak(static_cast<float>(DbToGain(MUSIC_PEAK_DB)));
  return mix;
}

// Spreads a chord's voices across the stereo field, low notes left, high notes right.
float SpreadPan(std::size_t index, std::size_t count, float width) {
  if (count < 2) return 0.0f;
  return width * (2.0f * static_cast<float>(index) / static_cast<float>(count - 1) - 1.0f);
}

}  // namespace

AudioBuffer RenderMenuMusic() {
  const Tempo tempo{80.0};
  constexpr int BEATS_PER_CHORD = 6;  // two bars of 3/4
  // D major, I - vi - IV - V with added ninths and sixths: open, unhurried, never resolving hard.
  const std::array<Chord, 4> chords = {{
      {{50, 57, 61, 64, 66}, {62, 66, 69, 73, 76, 78}, 38},  // Dmaj9
      {{47, 54, 57, 61, 62}, {59, 62, 66, 69, 73, 74}, 35},  // Bm9
      {{55, 59, 62, 66, 69}, {62, 67, 71, 74, 78, 81}, 31},  // Gmaj9
      {{57, 59, 64, 66, 69}, {64, 69, 71, 73, 76, 78}, 33},  // A6sus2
  }};
  // Which arp tone each eighth note plays: the first two chords climb, the last two wander down,
  // so the loop has a shape rather than a wheel.
  static constexpr std::array<std::array<std::size_t, 12>, 2> PATTERNS = {{
      {0, 2, 4, 3, 5, 4, 1, 3, 5, 4, 2, 3},
      {5, 3, 4, 2, 3, 1, 4, 2, 3, 1, 2, 0},
  }};
  static constexpr std::array<float, 6> ACCENTS = {0.9f, 0.5f, 0.7f, 0.5f, 0.65f, 0.5f};

  const LoopLength length = LoopFor(tempo, BEATS_PER_CHORD * static_cast<double>(chords.size()));
  AudioBuffer pads(length.renderFrames);
  AudioBuffer bass(length.renderFrames);
  AudioBuffer arp(length.renderFrames);
  AudioBuffer sparkle(length.renderFrames);
  for (std::size_t c = 0; c < chords.size(); ++c) {
    const Chord& chord = chords[c];
    const double start = tempo.Seconds(static_cast<double>(c * BEATS_PER_CHORD));
    const double hold = tempo.Seconds(BEATS_PER_CHORD);
    // Long attack and longer release: each chord swells in under the last one's fade, and the
    // last chord's release rings across the loop join into the first.
    for (std::size_t v = 0; v < chord.pad.size(); ++v) {
      PlayPad(pads, Note{start, chord.pad[v], hold, 0.2f, SpreadPan(v, chord.pad.size(), 0.5f)}, 1.2, 2.0);
    }
    PlaySubBass(bass, Note{start, chord.bass, hold, 0.5f, 0.0f});
    const auto& pattern = PATTERNS[c / 2];
    for (std::size_t e = 0; e < pattern.size(); ++e) {
      const std::size_t tone = pattern[e];
      PlayKeys(arp, Note{start + tempo.Seconds(0.5 * static_cast<double>(e)), chord.arp[tone], 0.3,
                         ACCENTS[e % ACCENTS.size()], SpreadPan(tone, chord.arp.size(), 0.4f)});
    }
    // A high glint on the second bar of each chord, mostly heard through the reverb.
    PlayChime(sparkle, Note{start + tempo.Seconds(3.0), chord.arp.back() + 12.0, 0.5, 0.35f,
                            c % 2 == 0 ? 0.4f : -0.4f});
  }

  PingPongDelay echo(tempo.Seconds(1.0), 0.32f, 3200.0);
  AudioBuffer echoes = echo.Process(arp);
  AudioBuffer send(length.renderFrames);
  send.Mix(pads, 0.5f);
  send.Mix(arp, 0.5f);
  send.Mix(sparkle, 1.0f);
  send.Mix(echoes, 0.5f);
  Reverb hall(2.8, 4500.0, 0.02);
  const AudioBuffer wet = hall.Process(send);

  AudioBuffer mix(length.renderFrames);
  mix.Mix(pads, 0.65f);
  mix.Mix(bass, 0.6f);
  mix.Mix(arp, 1.0f);
  mix.Mix(sparkle, 1.2f);
  mix.Mix(echoes, 0.4f);
  mix.Mix(wet, 0.3f);
  return FinishLoop(std::move(mix), length.loopFrames);
}

AudioBuffer RenderIngameMusic() {
  const Tempo tempo{120.0};
  constexpr int BEATS_PER_BAR = 4;
  // A minor, one chord a bar; the E7 in the last bar pulls back into the Am that opens the loop.
  const std::array<Chord, 8> chords = {{
      {{57, 60, 64, 71}, {69, 72, 76, 83}, 45},  // Am(add9)
      {{53, 57, 60, 67}, {65, 69, 72, 79}, 41},  // F(add9)
      {{55, 60, 64, 69}, {67, 72, 76, 79}, 36},  // C6
      {{55, 59, 62, 69}, {67, 71, 74, 81}, 43},  // G(add9)
      {{57, 60, 64, 71}, {69, 72, 76, 83}, 45},  // Am(add9)
      {{53, 57, 60, 67}, {65, 69, 72, 79}, 41},  // F(add9)
      {{53, 57, 62, 64}, {65, 69, 74, 76}, 38},  // Dm(add9)
      {{56, 59, 62, 64}, {64, 68, 71, 74}, 40},  // E7
  }};
  // Sixteenths up and down the chord tones, the top two an octave up (indices 4 and 5).
  static constexpr std::array<std::size_t, 16> ARP = {0, 1, 2, 3, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 4, 3};

  const LoopLength length = LoopFor(tempo, BEATS_PER_BAR * static_cast<double>(chords.size()));
  AudioBuffer kick(length.renderFrames);
  AudioBuffer snare(length.renderFrames);
  AudioBuffer hats(length.renderFrames);
  AudioBuffer bass(length.renderFrames);
  AudioBuffer arp(length.renderFrames);
  AudioBuffer pads(length.renderFrames);
  for (std::size_t b = 0; b < chords.size(); ++b) {
    const Chord& chord = chords[b];
    const double bar = tempo.Seconds(static_cast<double>(b * BEATS_PER_BAR));
    const auto at = [&](double beats) { return bar + tempo.Seconds(beats); };
    for (std::size_t v = 0; v < chord.pad.size(); ++v) {
      const float pan = SpreadPan(v, chord.pad.size(), 0.6f);
      PlayPad(pads, Note{bar, chord.pad[v], tempo.Seconds(BEATS_PER_BAR), 0.12f, pan}, 0.3, 0.9);
    }
    for (int e = 0; e < 2 * BEATS_PER_BAR; ++e) {
      // Root on the beat, octave on the off-beat: the pulse.
      const bool offBeat = e % 2 == 1;
      const double pitch = chord.bass + (offBeat ? 12.0 : 0.0);
      PlayPulseBass(bass, Note{at(0.5 * e), pitch, 0.17, offBeat ? 0.7f : 1.0f, 0.0f});
    }
    for (std::size_t s = 0; s < ARP.size(); ++s) {
      const std::size_t index = ARP[s];
      const double pitch = chord.arp[index % 4] + (index >= 4 ? 12.0 : 0.0);
      const float accent = s % 4 == 0 ? 0.8f : (s % 2 == 0 ? 0.5f : 0.36f);
      PlayPluck(arp, Note{at(0.25 * static_cast<double>(s)), pitch, 0.12, accent, s % 2 == 0 ? -0.3f : 0.3f});
    }
    for (int beat = 0; beat < BEATS_PER_BAR; ++beat) {
      PlayKick(kick, Note{at(beat), 0.0, 0.0, beat == 0 ? 1.0f : 0.85f, 0.0f});
      if (beat % 2 == 1) PlaySnare(snare, Note{at(beat), 0.0, 0.0, 0.8f, 0.05f});
      // Off-beat hat a little open, quiet shaker on the sixteenths either side.
      PlayHat(hats, Note{at(beat + 0.5), 0.0, 0.04, 0.55f, 0.2f});
      PlayHat(hats, Note{at(beat + 0.25), 0.0, 0.015, 0.2f, -0.25f});
      PlayHat(hats, Note{at(beat + 0.75), 0.0, 0.015, 0.25f, -0.25f});
    }
    if (b + 1 == chords.size()) {
      // A two-note snare pickup into the top of the loop.
      PlaySnare(snare, Note{at(3.5), 0.0, 0.0, 0.35f, -0.1f});
      PlaySnare(snare, Note{at(3.75), 0.0, 0.0, 0.5f, 0.1f});
    }
  }

  // Pads and bass dip under each kick and swell back: the "breathing" of modern dance pop. The
  // dip repeats every beat and the loop is a whole number of beats, so it lines up after folding.
  // The recovery is scaled to reach exactly full level at the next beat, so the gain never steps.
  const double beatSeconds = tempo.Seconds(1.0);
  const double residue = std::exp(-beatSeconds / 0.12);
  for (std::size_t i = 0; i < length.renderFrames; ++i) {
    const double sinceBeat = std::fmod(static_cast<double>(i) / SAMPLE_RATE, beatSeconds);
    const double recovery = (std::exp(-sinceBeat / 0.12) - residue) / (1.0 - residue);
    const auto duck = static_cast<float>(1.0 - 0.35 * SmoothRamp(sinceBeat / 0.006) * recovery);
    pads.Left()[i] *= duck;
    pads.Right()[i] *= duck;
    bass.Left()[i] *= 0.5f + 0.5f * duck;
    bass.Right()[i] *= 0.5f + 0.5f * duck;
  }

  PingPongDelay echo(tempo.Seconds(0.75), 0.3f, 4000.0);
  const AudioBuffer echoes = echo.Process(arp);
  AudioBuffer send(length.renderFrames);
  send.Mix(pads, 0.4f);
  send.Mix(arp, 0.35f);
  send.Mix(snare, 0.4f);
  send.Mix(hats, 0.1f);
  send.Mix(echoes, 0.4f);
  Reverb room(1.5, 5000.0, 0.015);
  const AudioBuffer wet = room.Process(send);

  AudioBuffer mix(length.renderFrames);
  mix.Mix(kick, 0.7f);
  mix.Mix(snare, 0.8f);
  mix.Mix(hats, 0.8f);
  mix.Mix(bass, 0.45f);
  mix.Mix(arp, 0.6f);
  mix.Mix(pads, 0.6f);
  mix.Mix(echoes, 0.35f);
  mix.Mix(wet, 0.4f);
  return FinishLoop(std::move(mix), length.loopFrames);
}

}  // namespace ovl::synth
