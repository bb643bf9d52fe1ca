#pragma once
// The game's short effect clips. Each comes back trimmed, faded to silence at its end and set
// to the effects' peak level.

#include <cstddef>

#include "AudioBuffer.h"
#include "SynthMath.h"

namespace ovl::synth {

inline constexpr double EFFECT_PEAK_DB = -3.0;

// The countdown tick repeats every 0.696 s, so its clip is exactly one period long.
inline constexpr double TIMER_PERIOD_SECONDS = 0.696;
inline constexpr std::size_t TIMER_FRAMES =
    static_cast<std::size_t>(TIMER_PERIOD_SECONDS * SAMPLE_RATE + 0.5);

AudioBuffer RenderDefaultClick();
AudioBuffer RenderTapIngame();
// step 0, 1, 2: the chime for the first, second and third perfect hit in a row.
AudioBuffer RenderPerfectHit(int step);
AudioBuffer RenderGrowing();
AudioBuffer RenderGameOver();
AudioBuffer RenderTimer();

}  // namespace ovl::synth
