#pragma once
// What a clip must satisfy before it ships: right format, audible, no clipping, no click where
// it starts, ends or loops.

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
};

ClipLevels MeasureLevels(const PcmClip& clip);

// Empty when the clip is fit to ship, otherwise the first problem found, in words. `madeFrom`,
// when given, is the exact clip this one is a lossy copy of (decoded from what ships): it must
// be as long, and a loop's join is judged by how much the coding error jumps across it.
std::string CheckClip(const PcmClip& clip, const ClipLimits& limits, const PcmClip* madeFrom = nullptr);

}  // namespace ovl::synth
