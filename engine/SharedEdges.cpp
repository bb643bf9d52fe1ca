#include "engine/SharedEdges.h"

#include <algorithm>
#include <cmath>

#include "engine/ShapeOutline.h"

namespace ovl {

glm::vec2 OutwardNormal(glm::vec2 a, glm::vec2 b, glm::vec2 opposite) {
  const glm::vec2 d = b - a;
  const float len = std::sqrt(d.x * d.x + d.y * d.y);
  if (len <= 1e-6f) return {0.0f, 0.0f};
  glm::vec2 n{-d.y / len, d.x / len};
  if (glm::dot(n, opposite - a) > 0.0f) n = -n;
  return n;
}

void SharedEdges::Clear(int width, int height) {
  edges.clear();
  entries.clear();
  columns = std::max(1, static_cast<int>(std::ceil(static_cast<float>(width) / CELL)) + 1);
  rows = std::max(1, static_cast<int>(std::ceil(static_cast<float>(height) / CELL)) + 1);
  cellStart.assign(static_cast<std::size_t>(columns * rows * DIRECTIONS + 1), 0);
  byCell.clear();
  sorted = true;
}

void SharedEdges::Sort() const {
  // A counting sort: count each cell's edges, turn the counts into starts, place every edge at
  // its cell's next free slot (which moves each start to its cell's end), then shift back.
  std::fill(cellStart.begin(), cellStart.end(), 0);
  for (const Entry& e : entries) ++cellStart[static_cast<std::size_t>(e.cell) + 1];
  for (std::size_t c = 1; c < cellStart.size(); ++c) cellStart[c] += cellStart[c - 1];
  byCell.resize(entries.size());
  for (const Entry& e : entries) byCell[static_cast<std::size_t>(cellStart[static_cast<std::size_t>(e.cell)]++)] = e.edge;
  for (std::size_t c = cellStart.size() - 1; c > 0; --c) cellStart[c] = cellStart[c - 1];
  cellStart[0] = 0;
  sorted = true;
}

void SharedEdges::Add(const Mesh& mesh, std::span<const DrawVertex> points, int order, bool opaque) {
  const int n = static_cast<int>(points.size());
  auto pos = [&](int i) { return glm::vec2(points[static_cast<std::size_t>(i)].x, points[static_cast<std::size_t>(i)].y); };
  for (const auto& e : mesh.Outline()) {
    if (e.a >= n || e.b >= n || e.opposite >= n) continue;
    const glm::vec2 a = pos(e.a);
    const glm::vec2 b = pos(e.b);
    const glm::vec2 normal = OutwardNormal(a, b, pos(e.opposite));
    if (normal == glm::vec2(0.0f)) continue;
    AddEdge(a, b, normal, order, opaque);
  }
}

void SharedEdges::AddContours(std::span<const glm::vec2> points, std::span<const int> contourEnds, int order,
                              bool opaque) {
  const float side = ContourSide(points, contourEnds);
  if (side == 0.0f) return;
  std::size_t begin = 0;
  for (const int endIndex : contourEnds) {
    const std::size_t end = std::min(static_cast<std::size_t>(std::max(endIndex, 0)), points.size());
    for (std::size_t k = begin; k < end; ++k) {
      const glm::vec2 a = points[k];
      const glm::vec2 b = points[k + 1 < end ? k + 1 : begin];
      const glm::vec2 normal = EdgeNormal(a, b, side);
      if (normal != glm::vec2(0.0f)) AddEdge(a, b, normal, order, opaque);
    }
    begin = std::max(begin, end);
  }
}

void SharedEdges::AddEdge(glm::vec2 a, glm::vec2 b, glm::vec2 normal, int order, bool opaque) {
  const int index = static_cast<int>(edges.size());
  edges.push_back({a, b, normal, order, opaque});
  sorted = false;
  // Every cell the edge's box (grown by a pixel) touches, clipped to the screen.
  const int x0 = std::clamp(static_cast<int>(std::floor((std::min(a.x, b.x) - 1.0f) / CELL)), 0, columns - 1);
  const int x1 = std::clamp(static_cast<int>(std::floor((std::max(a.x, b.x) + 1.0f) / CELL)), 0, columns - 1);
  const int y0 = std::clamp(static_cast<int>(std::floor((std::min(a.y, b.y) - 1.0f) / CELL)), 0, rows - 1);
  const int y1 = std::clamp(static_cast<int>(std::floor((std::max(a.y, b.y) + 1.0f) / CELL)), 0, rows - 1);
  const int direction = Direction(normal);
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) entries.push_back({(y * columns + x) * DIRECTIONS + direction, index});
  }
}

int SharedEdges::Direction(glm::vec2 normal) {
  // The eighth of the circle the normal points into, counted round from +x: 0 for 0 to 45
  // degrees, 1 for 45 to 90, and so on (no trigonometry: this runs for every edge).
  const bool steep = std::fabs(normal.y) > std::fabs(normal.x);
  if (normal.y >= 0.0f) {
    if (normal.x >= 0.0f) return steep ? 1 : 0;
    return steep ? 2 : 3;
  }
  if (normal.x < 0.0f) return steep ? 5 : 4;
  return steep ? 6 : 7;
}

bool SharedEdges::Shared(glm::vec2 p, glm::vec2 normal, int order, bool after, bool beside) const {
  if (edges.empty()) return false;
  const int x = static_cast<int>(std::floor(p.x / CELL));
  const int y = static_cast<int>(std::floor(p.y / CELL));
  if (x < 0 || y < 0 || x >= columns || y >= rows) return false;
  if (!sorted) Sort();
  // Edges within 37 degrees of the normal (a dot product of 0.8) lie in its own direction's
  // sector or the ones either side of it.
  const int own = Direction(normal);
  for (int step = -1; step <= 1; ++step) {
    const int direction = (own + step + DIRECTIONS) % DIRECTIONS;
    const auto bucket = static_cast<std::size_t>((y * columns + x) * DIRECTIONS + direction);
    for (int k = cellStart[bucket]; k < cellStart[bucket + 1]; ++k) {
      const Edge& e = edges[static_cast<std::size_t>(byCell[static_cast<std::size_t>(k)])];
      if ((after ? e.order <= order || !e.opaque : e.order >= order) || glm::dot(e.normal, normal) < 0.8f) continue;
      // Distance from p to the segment.
      const glm::vec2 d = e.b - e.a;
      const float len2 = glm::dot(d, d);
      float t = len2 > 0.0f ? glm::dot(p - e.a, d) / len2 : 0.0f;
      if (beside && (t < 0.0f || t > 1.0f)) continue;
      t = std::clamp(t, 0.0f, 1.0f);
      const glm::vec2 q = e.a + d * t;
      if (glm::dot(p - q, p - q) <= 0.75f * 0.75f) return true;
    }
  }
  return false;
}

}  // namespace ovl
