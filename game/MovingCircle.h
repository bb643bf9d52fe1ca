#pragma once
// The arc that the player drops, and every cut piece: a ring sector from 0 to its mesh's
// endAngle. It starts opaque white; pieces never turn by themselves.

#include "game/TurningSector.h"

namespace ovl {

class MovingCircle : public TurningSector {};

}  // namespace ovl
