#pragma once
// What a clip must satisfy before it ships: right format, audible, no clipping, no click where
// it starts, ends or loops.

#include <array>
#include <cstddef>
#include <string>

#include "ClipCatalog.h"
#include "PcmClip.h"

namespace ovl::synth {

// Where the "high band" of ClipLimits::maxHighBandDb begins.
inline constexpr double HIGH_BAND_HZ = 8000.0;

struct ClipLevels {
  double peakDb = -200.0;      // dBFS, loudest sample of either channel
  double rmsDb = -200.0;       // dBFS, both channels together
  double highBandDb = -200.0;  // energy above HIGH_BAND_HZ against the whole, dB
  // What the coding changed, sample by sample, against the rendered clip's energy, dB (-200 for
  // a clip stored as it was rendered). A figure to compare encoder settings by; the ear judges
  // the coding error by where it lies, not only by its size.
  double codingErrorDb = -200.0;
};

// The energy of shipped - rendered against that of rendered, in dB, over the frames both have.
double CodingErrorDb(const PcmClip& rendered, const PcmClip& shipped);

ClipLevels MeasureLevels(const PcmClip& clip);

// Energy of the channels' mid signal above `fromHz` (two flat highpass stages, 24 dB an octave)
// against its whole energy, in dB; -200 for silence.
double BandShareDb(const PcmClip& clip, double fromHz);

// How closely a loop repeats itself, from the normalised correlation (1: the same waveform) of
// the mid signal between stretches of `windowSeconds`, starting every `hopSeconds` (a bar), read
// round the loop's join as it plays. Only stretches that do not overlap are compared. With
// `highpassHz` above 0, only what lies above it counts (the kick and the bass left out).
struct Repetition {
  double halves = 0.0;  // the loop's first half against its second
  double head = 0.0;    // the closest pair of which one lies inside the first `headSeconds`
  double whole = 0.0;   // the closest pair anywhere in the loop
};
Repetition MeasureRepetition(const PcmClip& clip, double windowSeconds, double hopSeconds, double headSeconds,
                             double highpassHz = 0.0);

// The clip's tonal energy on each pitch class (0 = C, 1 = C#, ... 11 = B), as shares of the
// whole, read on every semitone from C3 to C7 through windows that tell a quarter-tone apart.
std::array<double, 12> PitchClassShares(const PcmClip& clip);

// The share of `tune`'s tonal energy on pitch classes outside the seven that carry most of
// `key`'s: how far a clip stands out of the key of another heard next to it.
double OffKeyShare(const std::array<double, 12>& tune, const std::array<double, 12>& key);

// Empty when the clip is fit to ship, otherwise the first problem found, in words. `madeFrom`,
// when given, is the exact clip this one is a lossy copy of (decoded from what ships): it must
// be as long, and a loop's join is judged by how much the coding error jumps across it.
std::string CheckClip(const PcmClip& clip, const ClipLimits& limits, const PcmClip* madeFrom = nullptr);

}  // namespace ovl::synth
