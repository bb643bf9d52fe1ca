#pragma once
// The two music loops. Each comes back exactly one loop long and seamless: its end runs straight
// into its start as if it had been playing forever.

#include "AudioBuffer.h"

namespace ovl::synth {

inline constexpr double MUSIC_PEAK_DB = -6.0;

// Calm menu loop in D major: 80 BPM in 3/4, 28 bars (63 s) of pads, soft keys arpeggio, sub
// bass and chime glints, as A, A' (a slow chime melody over it), B (new chords, the keys one note
// a beat) and a thinned-out bridge whose run up leads back to the top.
AudioBuffer RenderMenuMusic();

// Livelier play loop in A minor: 120 BPM in 4/4, 32 bars (64 s) of pulse bass, light kit,
// pluck arpeggio and a ducking pad, as A, B (a chorus on new chords with a keys lead), A' (chime
// answers, a pushed bass line) and a breakdown that drops the drums for four bars. Each section
// ends on its own snare fill.
AudioBuffer RenderIngameMusic();

}  // namespace ovl::synth
