#pragma once
// Blends translucent, vertex-coloured triangles straight into RGBA32 pixels: what SDL's
// software renderer does for them, without the scratch surface it makes and frees for every
// triangle, and a row's span found at once instead of testing every pixel of the bounding box
// (which for a thin slanted edge is mostly empty).
//
// The pixels are those SDL's software renderer would fill, so these triangles line up with the
// opaque ones it fills: vertices at whole pixels (fractions dropped), a pixel inside when its
// centre is, and a centre on an edge on one side only (the top-left rule), so two triangles
// sharing an edge blend each pixel once.

#include <cstdint>

namespace ovl {

struct BlendVertex {
  float x = 0.0f;  // pixels, origin top left
  float y = 0.0f;
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

struct PixelTarget {
  std::uint8_t* pixels = nullptr;  // 4 bytes a pixel, R G B A in memory
  int width = 0;
  int height = 0;
  int pitch = 0;  // bytes a row
};

// Blends src over dst (source alpha; the result's alpha is a + dst.a * (1 - a)), colours
// interpolated across the triangle. Triangles of either winding; degenerate ones draw nothing.
void BlendTriangle(const PixelTarget& target, const BlendVertex& v0, const BlendVertex& v1, const BlendVertex& v2);

}  // namespace ovl
