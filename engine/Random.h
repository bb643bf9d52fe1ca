#pragma once
// The one random source of a run. Seeded, so a headless run with a seed repeats exactly.

#include <cstdint>
#include <random>

namespace ovl {

class Random {
 public:
  explicit Random(std::uint64_t seed = 1) : engine(seed) {}
  void Seed(std::uint64_t seed) { engine.seed(seed); }

  // Uniform in [low, high]; either bound can come back.
  float Range(float low, float high);
  // Uniform in [low, high); the upper bound never comes back. Returns low when high <= low.
  int Range(int low, int high);
  // 64 uniform bits (a seed for another source).
  std::uint64_t Bits() { return engine(); }

  static Random& Global();

 private:
  std::mt19937_64 engine;
};

}  // namespace ovl
