#include "engine/Random.h"

#include "engine/Engine.h"

namespace ovl {

float Random::Range(float low, float high) {
  // 24 bits of the draw mapped onto [0, 1] inclusive, so both bounds are reachable.
  const std::uint64_t bits = engine() >> 40;
  const double t = static_cast<double>(bits) / static_cast<double>((1u << 24) - 1);
  return static_cast<float>(low + (static_cast<double>(high) - low) * t);
}

int Random::Range(int low, int high) {
  if (high <= low) return low;
  const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(high) - low);
  return static_cast<int>(low + static_cast<std::int64_t>(engine() % span));
}

Random& Random::Global() { return Engine::Current().random; }

}  // namespace ovl
