#pragma once
// The few scalar helpers the game's tweens and angle tests lean on.

#include <algorithm>
#include <cmath>

namespace ovl {

inline float Clamp01(float t) { return std::clamp(t, 0.0f, 1.0f); }

// a + (b - a) * t with t clamped to 0..1.
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }

// Reduces an angle into [0, 360). Values that round up to 360 come back as 0.
inline float NormalizeAngle(float degrees) {
  float r = std::fmod(degrees, 360.0f);
  if (r < 0.0f) r += 360.0f;
  if (r >= 360.0f) r = 0.0f;
  return r;
}

// Interpolates along the shorter arc; the result is not reduced into 0..360.
inline float LerpAngle(float a, float b, float t) {
  float d = (b - a) - 360.0f * std::floor((b - a) / 360.0f);
  if (d > 180.0f) d -= 360.0f;
  return a + d * Clamp01(t);
}

inline constexpr float DEG_TO_RAD = 3.14159265358979323846f / 180.0f;

}  // namespace ovl
