#include "engine/sdl/TriangleBlend.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ovl {

namespace {

// Positions in sixteenths of a pixel, so that pixel centres are whole numbers too; every edge
// test is then exact integer arithmetic.
constexpr int SUB = 16;
// Far beyond any screen, so the products below stay well inside 64 bits.
constexpr float LIMIT = 1 << 20;

// Vertices drop their fractions, as SDL's software renderer drops them before filling: the
// feathered edges must line up with the opaque triangles it fills.
std::int64_t Snap(float v) { return static_cast<std::int64_t>(std::clamp(v, -LIMIT, LIMIT)) * SUB; }

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return -FloorDiv(-a, b); }

struct Edge {
  // E(px, py) = a * px + b * py + c, positive inside; px, py in sixteenths.
  std::int64_t a = 0, b = 0, c = 0;
  std::int64_t bias = 0;  // 0 on a top or left edge, else -1: a centre on it is outside
};

Edge MakeEdge(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
  // Counter-clockwise on screen (y down) means the inside is on the right of x0 -> x1.
  Edge e;
  e.a = y0 - y1;
  e.b = x1 - x0;
  e.c = x0 * y1 - x1 * y0;
  const bool top = e.a == 0 && e.b > 0;
  const bool left = e.a > 0;
  e.bias = (top || left) ? 0 : -1;
  return e;
}

std::uint8_t Mix(int src, int dst, int alpha) { return static_cast<std::uint8_t>((src * alpha + dst * (255 - alpha) + 127) / 255); }

}  // namespace

void BlendTriangle(const PixelTarget& target, const BlendVertex& v0, const BlendVertex& v1, const BlendVertex& v2) {
  if (target.pixels == nullptr || target.width <= 0 || target.height <= 0) return;
  if (v0.a == 0 && v1.a == 0 && v2.a == 0) return;
  const BlendVertex* v[3] = {&v0, &v1, &v2};
  std::int64_t x[3], y[3];
  for (int i = 0; i < 3; ++i) {
    x[i] = Snap(v[i]->x);
    y[i] = Snap(v[i]->y);
  }
  std::int64_t area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
  if (area == 0) return;
  if (area < 0) {  // make it wind the one way the edges below expect
    std::swap(v[1], v[2]);
    std::swap(x[1], x[2]);
    std::swap(y[1], y[2]);
    area = -area;
  }
  // Edge i is opposite vertex i, so E_i / area is vertex i's weight.
  const Edge edges[3] = {MakeEdge(x[1], y[1], x[2], y[2]), MakeEdge(x[2], y[2], x[0], y[0]),
                         MakeEdge(x[0], y[0], x[1], y[1])};

  const auto pixelOf = [](std::int64_t sub) { return static_cast<int>(FloorDiv(sub, SUB)); };
  const int top = std::max(0, pixelOf(std::min({y[0], y[1], y[2]})) - 1);
  const int bottom = std::min(target.height - 1, pixelOf(std::max({y[0], y[1], y[2]})) + 1);
  const int leftmost = std::max(0, pixelOf(std::min({x[0], x[1], x[2]})) - 1);
  const int rightmost = std::min(target.width - 1, pixelOf(std::max({x[0], x[1], x[2]})) + 1);
  if (top > bottom || leftmost > rightmost) return;

  const float inverseArea = 1.0f / static_cast<float>(area);
  const float channels[4][3] = {{float(v[0]->r), float(v[1]->r), float(v[2]->r)},
                                {float(v[0]->g), float(v[1]->g), float(v[2]->g)},
                                {float(v[0]->b), float(v[1]->b), float(v[2]->b)},
                                {float(v[0]->a), float(v[1]->a), float(v[2]->a)}};
  // A channel at a pixel is sum_i E_i * c_i / area; along a row it changes by sum_i a_i*SUB*c_i / area.
  float step[4];
  for (int k = 0; k < 4; ++k) {
    step[k] = 0.0f;
    for (int i = 0; i < 3; ++i) step[k] += static_cast<float>(edges[i].a * SUB) * channels[k][i];
    step[k] *= inverseArea;
  }

  for (int row = top; row <= bottom; ++row) {
    const std::int64_t py = static_cast<std::int64_t>(row) * SUB + SUB / 2;
    // Each edge allows x >= or <= some bound on this row: E(x) + bias >= 0 with
    // E(x) = a*SUB*x + (a*SUB/2 + b*py + c).
    std::int64_t from = leftmost;
    std::int64_t to = rightmost;
    std::int64_t start[3];
    for (int i = 0; i < 3; ++i) {
      const Edge& e = edges[i];
      const std::int64_t slope = e.a * SUB;
      const std::int64_t offset = e.a * (SUB / 2) + e.b * py + e.c + e.bias;
      start[i] = offset;
      if (slope > 0) {
        from = std::max(from, CeilDiv(-offset, slope));
      } else if (slope < 0) {
        to = std::min(to, FloorDiv(offset, -slope));
      } else if (offset < 0) {
        from = 1;
        to = 0;
      }
    }
    if (from > to) continue;
    float colour[4];
    for (int k = 0; k < 4; ++k) {
      float sum = 0.0f;
      for (int i = 0; i < 3; ++i) {
        const std::int64_t value = start[i] - edges[i].bias + edges[i].a * SUB * from;  // E at the span's first centre
        sum += static_cast<float>(value) * channels[k][i];
      }
      colour[k] = sum * inverseArea;
    }
    std::uint8_t* p = target.pixels + static_cast<std::ptrdiff_t>(row) * target.pitch + from * 4;
    for (std::int64_t col = from; col <= to; ++col, p += 4) {
      const int alpha = std::clamp(static_cast<int>(colour[3] + 0.5f), 0, 255);
      if (alpha > 0) {
        const int r = std::clamp(static_cast<int>(colour[0] + 0.5f), 0, 255);
        const int g = std::clamp(static_cast<int>(colour[1] + 0.5f), 0, 255);
        const int b = std::clamp(static_cast<int>(colour[2] + 0.5f), 0, 255);
        p[0] = Mix(r, p[0], alpha);
        p[1] = Mix(g, p[1], alpha);
        p[2] = Mix(b, p[2], alpha);
        p[3] = static_cast<std::uint8_t>(alpha + (p[3] * (255 - alpha) + 127) / 255);
      }
      for (int k = 0; k < 4; ++k) colour[k] += step[k];
    }
  }
}

}  // namespace ovl
