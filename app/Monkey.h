#pragma once
// A careless player for soak runs: at RATE events a second of game time it taps a random point
// of the screen, presses a random control (any the scene names, shown or not) or, now and
// then, presses the back key. Its draws come from its own generator, seeded from the run's
// seed, so the game's own random stream is the same with or without it and a run repeats.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <glm/glm.hpp>

namespace ovl {

class GameObject;

struct MonkeyEvent {
  enum class Kind { Tap, Press, Back };
  Kind kind = Kind::Tap;
  glm::vec2 position{0.0f};  // for a tap
  std::string control;       // for a press
};

class Monkey {
 public:
  Monkey(double rate, std::uint64_t seed);

  // Called once before each frame of dt seconds: at most one event a frame, with the
  // chance a Poisson stream of `rate` events a second has of at least one in dt.
  std::optional<MonkeyEvent> Next(double dt, int width, int height,
                                  const std::map<std::string, GameObject*>& controls);

 private:
  std::uint64_t NextBits();
  double Uniform();  // [0, 1)

  double rate;
  std::uint64_t state;
};

}  // namespace ovl
