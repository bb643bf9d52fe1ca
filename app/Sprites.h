#pragma once
// The game's icons, drawn as flat shapes in the unit square so they stay sharp at every size.

#include <memory>

#include "engine/ui/Ui.h"

namespace ovl::sprites {

std::shared_ptr<const Sprite> Disc();          // a filled circle
std::shared_ptr<const Sprite> PlayButton();    // a soft disc, a ring and a play triangle
std::shared_ptr<const Sprite> RoundOutline();  // the ring of a round button
std::shared_ptr<const Sprite> SoundOn();       // a speaker with two waves, in a ring
std::shared_ptr<const Sprite> SoundOff();      // a speaker with a cross, in a ring
std::shared_ptr<const Sprite> Pill(float aspect);  // a capsule for a button aspect times wider than high
std::shared_ptr<const Sprite> PressHint();     // a hand whose fingertip taps, with two ripples
// The continue countdown's ring: a full track with the part still to run, fraction 0..1 of it.
std::shared_ptr<const Sprite> CountdownRing(float fraction);
// The same, drawn again into a sprite of the caller's, whose storage it keeps: the countdown
// redraws its ring every few frames without allocating.
void DrawCountdownRing(float fraction, Sprite& into);
std::shared_ptr<const Sprite> Leaderboard();   // a three-step podium with a star, in a ring
std::shared_ptr<const Sprite> Share();         // three linked dots, in a ring
std::shared_ptr<const Sprite> Like();          // a heart, in a ring
std::shared_ptr<const Sprite> Panel(float aspect, float radius);  // a rounded card, radius in heights
std::shared_ptr<const Sprite> PowerIcon();     // the leave-the-game sign, in a ring
std::shared_ptr<const Sprite> Watch();         // a play triangle in a turning arrow, in a ring
// A waiting mark: a faint track and a bright arc on it, `turn` (0..1) of the way round.
std::shared_ptr<const Sprite> Spinner(float turn);
std::shared_ptr<const Sprite> PlayMark();      // a small play triangle

}  // namespace ovl::sprites
