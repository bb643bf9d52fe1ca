#pragma once
// The digest of a round's final state: what the rules hold, not how it looks. FNV-1a (64 bits,
// offset basis 0xcbf29ce484222325, prime 0x100000001b3) over, in this order and little-endian:
// the score (i64); the current slot and the streak (u8 each); lastCircleAngle, the running arc
// and ring speeds (f32 bits each); the arc's size and screen rotation (f32); then for each of
// the ten slots, 0 to 9, whether its ring is active (u8) and, when it is, its size, screen
// rotation and scale (f32). Colours, pieces and screens are no part of it.

#include <cstdint>

namespace ovl {
class GameController;
}

namespace ovl::replay {

std::uint64_t RoundDigest(const GameController& controller, std::int64_t score);

}  // namespace ovl::replay
