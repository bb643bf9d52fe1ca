#pragma once
// The state dump: one JSON object whose keys are the code's own field and property names,
// angles in degrees, colours as [r, g, b, a], screen rotations in [0, 360).
// Tests outside the project read it: extend it, never rename or drop a key.

#include <cstdint>
#include <nlohmann/json.hpp>

namespace ovl {

class Engine;
class GameScene;

// frame: the frame the dump describes (the frame counter has moved on once a frame has ended).
nlohmann::json DumpState(Engine& engine, const GameScene& scene, std::uint64_t frame);

}  // namespace ovl
