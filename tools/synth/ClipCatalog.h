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

struct ClipRecipe {
  std::string_view name;  // file name inside SOUND_FOLDER, without ".wav"
  ClipKind kind;
  AudioBuffer (*render)();
  std::size_t exactFrames = 0;  // 0 when any length will do
};

std::span<const ClipRecipe> ClipCatalog();

}  // namespace ovl::synth
