#include "engine/sdl/PolygonFill.h"

#ifdef OVALITH_NO_POLYGON_FILL
namespace ovl {
// No rasteriser in this build: shapes go out as their triangles.
std::unique_ptr<PolygonFill> MakeAggPolygonFill() { return nullptr; }
}  // namespace ovl
#else

#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa_nogamma.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_p.h>

#include <algorithm>
#include <cmath>

namespace ovl {

namespace {

agg::int8u ToByte(float channel) {
  if (!(channel > 0.0f)) return 0;  // also catches NaN
  if (channel >= 1.0f) return 255;
  return static_cast<agg::int8u>(std::lround(channel * 255.0f));
}

class AggPolygonFill final : public PolygonFill {
 public:
  void Fill(const PixelTarget& target, std::span<const glm::vec2> points, std::span<const int> contourEnds,
            const Color& color) override {
    if (target.pixels == nullptr || target.width <= 0 || target.height <= 0 || points.empty()) return;
    const agg::rgba8 c{ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)};
    if (c.a == 0) return;
    buffer.attach(target.pixels, static_cast<unsigned>(target.width), static_cast<unsigned>(target.height), target.pitch);
    agg::pixfmt_rgba32 format(buffer);
    agg::renderer_base<agg::pixfmt_rgba32> base(format);
    rasterizer.reset();
    rasterizer.filling_rule(agg::fill_non_zero);
    // Clipped to the target, so a shape far off the screen costs its edges, not its area.
    rasterizer.clip_box(0, 0, target.width, target.height);
    std::size_t begin = 0;
    for (const int endIndex : contourEnds) {
      const auto end = std::min(static_cast<std::size_t>(std::max(endIndex, 0)), points.size());
      if (end >= begin + 3) {
        rasterizer.move_to_d(points[begin].x, points[begin].y);
        for (std::size_t k = begin + 1; k < end; ++k) rasterizer.line_to_d(points[k].x, points[k].y);
        rasterizer.close_polygon();
      }
      begin = std::max(begin, end);
    }
    agg::render_scanlines_aa_solid(rasterizer, scanline, base, c);
  }

 private:
  // Kept between fills: their storage grows to the largest shape and stays.
  agg::rendering_buffer buffer;
  agg::rasterizer_scanline_aa_nogamma<> rasterizer;
  agg::scanline_p8 scanline;
};

}  // namespace

std::unique_ptr<PolygonFill> MakeAggPolygonFill() { return std::make_unique<AggPolygonFill>(); }

}  // namespace ovl

#endif  // OVALITH_NO_POLYGON_FILL
