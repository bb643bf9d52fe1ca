#include "engine/sdl/PolygonFill.h"

#ifdef OVALITH_NO_POLYGON_FILL
namespace ovl {
// No rasteriser in this build: shapes go out as their triangles.
std::unique_ptr<PolygonFill> MakeAggPolygonFill() { return nullptr; }
std::unique_ptr<PolygonFill> MakeAggReferenceFill() { return nullptr; }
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
#include <cstdint>
#include <cstring>

namespace ovl {

namespace {

// AGG's own arithmetic for 8-bit channels (agg::rgba8): a * b / 255 rounded, and p moved
// towards q by a / 255, rounded the same way.
inline unsigned Multiply(unsigned a, unsigned b) {
  const unsigned t = a * b + 128;
  return ((t >> 8) + t) >> 8;
}
inline std::uint8_t Lerp(unsigned p, unsigned q, unsigned a) {
  const int t = (static_cast<int>(q) - static_cast<int>(p)) * static_cast<int>(a) + 128 - (p > q ? 1 : 0);
  return static_cast<std::uint8_t>(static_cast<int>(p) + (((t >> 8) + t) >> 8));
}

// The colour blended over RGBA pixels exactly as AGG's pixfmt_rgba32 blends it (its
// non-premultiplied blender: each colour channel moved towards the colour's by the alpha, the
// alpha channel p + a - p * a), with the runs it fills most done faster: an opaque run is
// stored as whole pixels, and a translucent run of one cover, which moves every pixel's
// channel by the same alpha, goes through a table of the 256 results per channel.
class SpanBlender {
 public:
  SpanBlender(const PixelTarget& target, const agg::rgba8& c) : target(target), c(c) {
    const std::uint8_t bytes[4] = {c.r, c.g, c.b, c.a};
    std::memcpy(&opaque, bytes, 4);
  }

  // One cover over x .. x + len - 1 of row y (already inside the target).
  void Run(int x, int y, int len, unsigned cover) {
    std::uint8_t* p = Row(y) + static_cast<std::ptrdiff_t>(x) * 4;
    if (c.a == 255 && cover == 255) {
      for (int i = 0; i < len; ++i) std::memcpy(p + 4 * i, &opaque, 4);
      return;
    }
    const unsigned alpha = cover == 255 ? c.a : Multiply(c.a, cover);
    if (len < TABLE_FROM) {
      for (int i = 0; i < len; ++i) Blend(p + 4 * i, alpha);
      return;
    }
    if (alpha != tableAlpha) FillTables(alpha);
    for (int i = 0; i < len; ++i) {
      std::uint8_t* q = p + 4 * i;
      q[0] = table[0][q[0]];
      q[1] = table[1][q[1]];
      q[2] = table[2][q[2]];
      q[3] = table[3][q[3]];
    }
  }

  // A cover a pixel over x .. x + len - 1 of row y (already inside the target).
  void Covers(int x, int y, int len, const agg::int8u* covers) {
    std::uint8_t* p = Row(y) + static_cast<std::ptrdiff_t>(x) * 4;
    for (int i = 0; i < len; ++i) {
      if (c.a == 255 && covers[i] == 255) {
        std::memcpy(p + 4 * i, &opaque, 4);
      } else {
        Blend(p + 4 * i, Multiply(c.a, covers[i]));
      }
    }
  }

 private:
  // A table costs 1,024 blends; below this many pixels blending each is cheaper.
  static constexpr int TABLE_FROM = 96;

  std::uint8_t* Row(int y) const { return target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch; }

  void Blend(std::uint8_t* p, unsigned alpha) const {
    p[0] = Lerp(p[0], c.r, alpha);
    p[1] = Lerp(p[1], c.g, alpha);
    p[2] = Lerp(p[2], c.b, alpha);
    p[3] = static_cast<std::uint8_t>(p[3] + alpha - Multiply(p[3], alpha));
  }

  void FillTables(unsigned alpha) {
    for (unsigned v = 0; v < 256; ++v) {
      std::uint8_t pixel[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v),
                               static_cast<std::uint8_t>(v)};
      Blend(pixel, alpha);
      for (int k = 0; k < 4; ++k) table[k][v] = pixel[k];
    }
    tableAlpha = alpha;
  }

  const PixelTarget& target;
  agg::rgba8 c;
  std::uint32_t opaque = 0;
  unsigned tableAlpha = 256;  // none yet
  std::uint8_t table[4][256];
};

agg::int8u ToByte(float channel) {
  if (!(channel > 0.0f)) return 0;  // also catches NaN
  if (channel >= 1.0f) return 255;
  return static_cast<agg::int8u>(std::lround(channel * 255.0f));
}

class AggPolygonFill final : public PolygonFill {
 public:
  explicit AggPolygonFill(bool reference) : reference(reference) {}

  void Fill(const PixelTarget& target, std::span<const glm::vec2> points, std::span<const int> contourEnds,
            const Color& color) override {
    if (target.pixels == nullptr || target.width <= 0 || target.height <= 0 || points.empty()) return;
    const agg::rgba8 c{ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)};
    if (c.a == 0) return;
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
    if (reference) {
      buffer.attach(target.pixels, static_cast<unsigned>(target.width), static_cast<unsigned>(target.height),
                    target.pitch);
      agg::pixfmt_rgba32 format(buffer);
      agg::renderer_base<agg::pixfmt_rgba32> base(format);
      agg::render_scanlines_aa_solid(rasterizer, scanline, base, c);
      return;
    }
    // AGG's own loop over the scanlines (render_scanlines_aa_solid), clipped to the target as
    // its renderer_base clips, each span blended by SpanBlender: the same pixels, faster.
    if (!rasterizer.rewind_scanlines()) return;
    SpanBlender blender(target, c);
    const int right = target.width - 1;
    scanline.reset(rasterizer.min_x(), rasterizer.max_x());
    while (rasterizer.sweep_scanline(scanline)) {
      const int y = scanline.y();
      if (y < 0 || y >= target.height) continue;
      unsigned spans = scanline.num_spans();
      auto span = scanline.begin();
      for (;; ++span) {
        int x = span->x;
        if (span->len > 0) {
          int len = span->len;
          const agg::int8u* covers = span->covers;
          if (x < 0) {
            len += x;
            covers -= x;
            x = 0;
          }
          if (x + len - 1 > right) len = right - x + 1;
          if (len > 0) blender.Covers(x, y, len, covers);
        } else {
          const int last = std::min(x - span->len - 1, right);
          x = std::max(x, 0);
          if (last >= x) blender.Run(x, y, last - x + 1, *span->covers);
        }
        if (--spans == 0) break;
      }
    }
  }

 private:
  bool reference;  // AGG's own renderer blends every pixel
  agg::rendering_buffer buffer;  // the reference's view of the target
  // Kept between fills: their storage grows to the largest shape and stays.
  agg::rasterizer_scanline_aa_nogamma<> rasterizer;
  agg::scanline_p8 scanline;
};

}  // namespace

std::unique_ptr<PolygonFill> MakeAggPolygonFill() { return std::make_unique<AggPolygonFill>(false); }

std::unique_ptr<PolygonFill> MakeAggReferenceFill() { return std::make_unique<AggPolygonFill>(true); }

}  // namespace ovl

#endif  // OVALITH_NO_POLYGON_FILL
