#pragma once
// Fixed-seed noise source (xorshift64*): the same seed gives the same hiss on every build, so
// the clips come out byte-for-byte the same each time.

#include <cstdint>

namespace ovl::synth {

class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state(seed ^ 0x9E3779B97F4A7C15ull) {
    if (state == 0) state = 1;
    Next();
  }

  std::uint64_t Next() {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 2685821657736338717ull;
  }

  // Uniform in [-1, 1).
  float Bipolar() { return static_cast<float>(static_cast<double>(Next() >> 40) / 8388608.0 - 1.0); }

 private:
  std::uint64_t state;
};

}  // namespace ovl::synth
