#pragma once
// The ten clips the game loads, under the names it loads them by, and what kind each one is
// (which decides what the check holds it to).

#include <cstddef>
#include <span>
#include <string_view>

#include "AudioBuffer.h"

namespace ovl::synth {

inline constexpr std::string_view SOUND_FOLDER = "Sound";

enum class ClipKind {
  Effect,     // plays once: must start and end on silence
  TickLoop,   // loops with a fixed period: one tick, then true silence up to the loop point
  MusicLoop,  // loops continuously: its end must run into its start without a jump
};

// What the check holds one clip to, beyond the rules of its kind.
struct ClipLimits {
  ClipKind kind = ClipKind::Effect;
  std::size_t exactFrames = 0;  // 0 when any length will do
  double minSeconds = 0.0;      // a music loop shorter than this is heard repeating
  // Energy above HIGH_BAND_HZ against the clip's whole energy, in dB: how much hiss and sizzle
  // it carries. 0 dB sets no bound.
  double maxHighBandDb = 0.0;
};

struct ClipRecipe {
  std::string_view name;  // file name inside SOUND_FOLDER, without its extension
  ClipLimits limits;
  AudioBuffer (*render)();
};

std::span<const ClipRecipe> ClipCatalog();

}  // namespace ovl::synth
