/*
 * Fills polygons with Cairo straight into the caller's pixel memory. Fill wraps that memory in a
 * surface and context, which stay for later calls until the target changes or the object goes. The
 * contours of a call are gathered into one path and filled once, so where they overlap a
 * translucent colour is not blended twice.
 */
#include "bench/CairoPolygonFill.h"

#include <cairo.h>

#include <algorithm>

namespace ovl {

namespace {

class CairoPolygonFill final : public PolygonFill {
 public:
  explicit CairoPolygonFill(bool fastEdges) : fast(fastEdges) {}
  ~CairoPolygonFill() override { Release(); }
  CairoPolygonFill(const CairoPolygonFill&) = delete;
  CairoPolygonFill& operator=(const CairoPolygonFill&) = delete;

  void Fill(const PixelTarget& target, std::span<const glm::vec2> points, std::span<const int> contourEnds,
            const Color& color) override {
    if (target.pixels == nullptr || points.empty()) return;
    if (target.pixels != pixels || target.width != width || target.height != height) {
      Release();
      pixels = target.pixels;
      width = target.width;
      height = target.height;
      surface = cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, width, height, target.pitch);
      cr = cairo_create(surface);
      // Nonzero winding: a contour running against the one around it cuts a hole.
      cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
      cairo_set_antialias(cr, fast ? CAIRO_ANTIALIAS_FAST : CAIRO_ANTIALIAS_DEFAULT);
    }
    cairo_surface_mark_dirty(surface);  // SDL may have drawn since
    cairo_new_path(cr);
    std::size_t begin = 0;
    for (const int endIndex : contourEnds) {
      // Negative ends become 0 before the cast, which would otherwise make them huge.
      const auto end = std::min(static_cast<std::size_t>(std::max(endIndex, 0)), points.size());
      if (end >= begin + 3) {
        cairo_move_to(cr, points[begin].x, points[begin].y);
        for (std::size_t k = begin + 1; k < end; ++k) cairo_line_to(cr, points[k].x, points[k].y);
        cairo_close_path(cr);
      }
      // An end that steps back is skipped without rewinding: with 8 points, ends 4, 2, 8 give
      // points 0-3 and 4-7.
      begin = std::max(begin, end);
    }
    // The target holds R G B A in memory; Cairo's ARGB32 on this little-endian machine is
    // B G R A: red and blue trade places.
    cairo_set_source_rgba(cr, color.b, color.g, color.r, color.a);
    cairo_fill(cr);
    // Pending drawing must reach the pixels before others use them.
    cairo_surface_flush(surface);
  }

 private:
  void Release() {
    if (cr != nullptr) cairo_destroy(cr);
    if (surface != nullptr) cairo_surface_destroy(surface);
    cr = nullptr;
    surface = nullptr;
  }
  bool fast;
  std::uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
};

}  // namespace

std::unique_ptr<PolygonFill> MakeCairoPolygonFill(bool fast) { return std::make_unique<CairoPolygonFill>(fast); }

}  // namespace ovl
