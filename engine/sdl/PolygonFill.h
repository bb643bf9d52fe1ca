#pragma once
// Fills flat shapes into RGBA32 pixels the way a vector renderer does: a shape is one polygon of
// any number of closed contours, filled with the non-zero rule, and each pixel is blended by
// the exact share of its area the shape covers. So a shape is anti-aliased where it ends and
// nowhere inside it, and the triangles it is made of never show.

#include <glm/glm.hpp>

#include <memory>
#include <span>

#include "engine/Color.h"
#include "engine/sdl/TriangleBlend.h"

namespace ovl {

class PolygonFill {
 public:
  virtual ~PolygonFill() = default;
  // points in pixels (origin top left); contourEnds[k] is one past the last point of contour k.
  // The colour's alpha scales every pixel's coverage. A steady run of fills allocates nothing.
  virtual void Fill(const PixelTarget& target, std::span<const glm::vec2> points, std::span<const int> contourEnds,
                    const Color& color) = 0;
};

// AntiGrain Geometry's scanline rasteriser (exact area coverage, 1/256 pixel), its spans blended
// by our own loop: the pixels AGG's renderer gives, its common runs (opaque, one cover) faster.
std::unique_ptr<PolygonFill> MakeAggPolygonFill();
// The same rasteriser with AGG's own renderer, pixel by pixel: what the fill above must equal
// (tests and benchmarks compare the two).
std::unique_ptr<PolygonFill> MakeAggReferenceFill();

}  // namespace ovl
