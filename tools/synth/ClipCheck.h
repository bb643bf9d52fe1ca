#pragma once
// What a clip must satisfy before it ships: right format, audible, no clipping, no click where
// it starts, ends or loops.

#include <cstddef>
#include <string>

#include "ClipCatalog.h"
#include "PcmClip.h"

namespace ovl::synth {

struct ClipLevels {
  double peakDb = -200.0;  // dBFS, loudest sample of either channel
  double rmsDb = -200.0;   // dBFS, both channels together
};

ClipLevels MeasureLevels(const PcmClip& clip);

// Empty when the clip is fit to ship, otherwise the first problem found, in words.
// `exactFrames` of 0 accepts any length.
std::string CheckClip(const PcmClip& clip, ClipKind kind, std::size_t exactFrames);

}  // namespace ovl::synth
