#pragma once
// What an hour of play wears on, measured on the rendered clips: how closely the in-game loop
// repeats itself (above all in the first 40 s, all a short round ever hears), how much of the
// snare lies in the top octaves, and whether the game-over sting keeps to the key of the menu
// music that comes in under it.

#include <string>
#include <vector>

#include "PcmClip.h"

namespace ovl::synth {

// Bars of the in-game loop are 2 s (4/4 at 120 BPM); stretches of four bars are compared.
inline constexpr double REPEAT_WINDOW_SECONDS = 8.0;
inline constexpr double REPEAT_HOP_SECONDS = 2.0;
inline constexpr double HEAD_SECONDS = 40.0;
// The loop's two halves must not sound alike (normalised correlation of the waveform). A steady
// kick makes any two bars of a dance beat alike, so four bars are compared by what lies above
// TUNE_FROM_HZ, the tune: none that start in the first 40 s, and no two anywhere, may come closer.
inline constexpr double MAX_HALVES_CORRELATION = 0.4;
// With the beat counted, four bars may still come no closer than this.
inline constexpr double MAX_BEAT_CORRELATION = 0.65;
inline constexpr double TUNE_FROM_HZ = 250.0;
inline constexpr double MAX_TUNE_CORRELATION = 0.5;
// The snare plays twice a bar all game long: what lies above 8 kHz, against its whole energy.
inline constexpr double SNARE_TOP_HZ = 8000.0;
inline constexpr double MAX_SNARE_TOP_DB = -30.0;
// Of the sting's tonal energy, the share off the menu music's seven strongest pitch classes.
inline constexpr double MAX_STING_OFF_KEY = 0.1;

struct Listening {
  std::string what;    // "in-game loop", "snare", "game-over sting"
  std::string figure;  // the measured values, in words
  bool ok = true;
};

std::vector<Listening> ListeningChecks(const PcmClip& ingameMusic, const PcmClip& menuMusic, const PcmClip& gameOver);

}  // namespace ovl::synth
