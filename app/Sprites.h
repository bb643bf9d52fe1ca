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
std::shared_ptr<const Sprite> PressHint();     // a fingertip with its ripple
// A card with round corners for an element aspect times wider than high; radius is a fraction
// of its height.
std::shared_ptr<const Sprite> Card(float aspect, float radius);
std::shared_ptr<const Sprite> PowerIcon();     // the leave-the-game sign, in a ring

}  // namespace ovl::sprites
