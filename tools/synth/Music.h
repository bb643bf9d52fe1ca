#pragma once
// The two music loops. Each comes back exactly one loop long and seamless: its end runs straight
// into its start as if it had been playing forever.

#include "AudioBuffer.h"

namespace ovl::synth {

inline constexpr double MUSIC_PEAK_DB = -6.0;

// Calm menu loop: 80 BPM in 3/4, eight bars (18 s) of pads, soft keys arpeggio and sub bass.
AudioBuffer RenderMenuMusic();

// Livelier play loop: 120 BPM in 4/4, eight bars (16 s) of pulse bass, light kit, pluck
// arpeggio and a ducking pad.
AudioBuffer RenderIngameMusic();

}  // namespace ovl::synth
