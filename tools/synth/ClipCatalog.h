#pragma once
// The clips the game loads, under the names it loads them by, and what kind each one is
// (which decides what the check holds it to).

#include <cstddef>
#include <span>
#include <string_view>

#include "AudioBuffer.h"
#include "audio/SoundNames.h"

namespace ovl::synth {

inline constexpr std::string_view SOUND_FOLDER = sounds::FOLDER;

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

// How a clip is stored. Ogg Vorbis keeps the installed game small; plain WAV is for the tick,
// whose exact period matters more than its few kilobytes.
enum class ClipFormat { Wav, Vorbis };

std::string_view FileExtension(ClipFormat format);  // ".wav", ".ogg"

// Vorbis qualities. The loops at "q4" (about 70 to 115 kbit/s here): transparent for this
// music, and its coding error stays small enough that the loop join does not tick. The short
// effects start on a sharp attack that lower qualities smear into the first sample, and at the
// top quality they still cost only a few kilobytes each. The 96 s in-game loop, the largest file
// the game ships, at "q2.5" (about 90 kbit/s): its beat and bass hide the little more coding
// noise (3 dB more than at q4, still 21 dB under the music), its join stays clean, and it is
// 300 KiB smaller. (The calm menu loop is not: at q2.5 its join ticks.)
inline constexpr float MUSIC_QUALITY = 0.4f;
inline constexpr float INGAME_MUSIC_QUALITY = 0.25f;
inline constexpr float EFFECT_QUALITY = 1.0f;

struct ClipRecipe {
  std::string_view name;  // file name inside SOUND_FOLDER, without its extension
  ClipLimits limits;
  AudioBuffer (*render)();
  ClipFormat format = ClipFormat::Vorbis;
  float quality = EFFECT_QUALITY;  // Vorbis only
};

std::span<const ClipRecipe> ClipCatalog();

}  // namespace ovl::synth
