#pragma once
// The clips of the round's two big moments, each with a sound of its own: the miss that ends a
// run of drops, and a new best score on the game-over screen.

#include "AudioBuffer.h"

namespace ovl::synth {

// A dull, falling "bwomp": two detuned low tones sliding down a fifth under a closing lowpass,
// with a soft thump at the start. Nothing like the tap's short thock, and no chord to clash with
// the music it interrupts.
AudioBuffer RenderMiss();

// A bright rising sparkle on D major (D5 F#5 A5 D6), the key the menu music comes back in, with
// a soft shimmer on top.
AudioBuffer RenderNewBest();

}  // namespace ovl::synth
