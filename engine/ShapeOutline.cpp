#include "engine/ShapeOutline.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ovl {

bool AppendMeshContours(const Mesh& mesh, std::span<const DrawVertex> points, std::vector<glm::vec2>& outPoints,
                        std::vector<int>& outEnds) {
  if (mesh.Contours().empty()) return false;
  AppendContours(mesh.Contours(), points, outPoints, outEnds);
  return true;
}

void AppendContours(std::span<const int> contours, std::span<const DrawVertex> points,
                    std::vector<glm::vec2>& outPoints, std::vector<int>& outEnds) {
  const int count = static_cast<int>(points.size());
  std::size_t begin = outPoints.size();
  bool broken = false;
  for (const int index : contours) {
    if (index == Mesh::CONTOUR_END) {
      if (broken || outPoints.size() < begin + 3) {
        outPoints.resize(begin);
      } else {
        outEnds.push_back(static_cast<int>(outPoints.size()));
      }
      begin = outPoints.size();
      broken = false;
      continue;
    }
    if (index < 0 || index >= count) {
      broken = true;
      continue;
    }
    const DrawVertex& v = points[static_cast<std::size_t>(index)];
    outPoints.push_back({v.x, v.y});
  }
  outPoints.resize(begin);  // a last contour with no end is not closed: dropped
}

void TriangleOutline(std::span<const glm::vec3> points, std::span<const int> indices, std::vector<int>& out) {
  out.clear();
  const int count = static_cast<int>(points.size());
  // Flat lists kept from one call to the next (the UI outlines a sprite each time its mesh
  // changes, some every frame): a call allocates only for a larger shape than any before.
  struct Half {
    int low, high, turn;  // the edge low-high, +1 when it runs low to high, -1 the other way
    bool operator<(const Half& o) const { return low != o.low ? low < o.low : high < o.high; }
  };
  struct Edge {
    int from, to;
    bool operator<(const Edge& o) const { return from != o.from ? from < o.from : to < o.to; }
  };
  thread_local std::vector<Half> halves;
  thread_local std::vector<Edge> edges;
  thread_local std::vector<int> firstOut;  // the edges leaving point p: firstOut[p] to firstOut[p + 1]
  thread_local std::vector<int> next;      // the first of them not walked yet
  halves.clear();
  edges.clear();
  for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
    int a = indices[t];
    int b = indices[t + 1];
    int c = indices[t + 2];
    if (std::min({a, b, c}) < 0 || std::max({a, b, c}) >= count) continue;
    const glm::vec3 p = points[static_cast<std::size_t>(a)];
    const glm::vec3 q = points[static_cast<std::size_t>(b)];
    const glm::vec3 r = points[static_cast<std::size_t>(c)];
    const float turn = (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
    if (turn == 0.0f) continue;
    if (turn < 0.0f) std::swap(b, c);
    for (const auto& [from, to] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}})
      halves.push_back(from < to ? Half{from, to, 1} : Half{to, from, -1});
  }
  // An edge met as often one way as the other lies inside; what is left over is the outline,
  // as many times as it is left over, in the way it runs.
  std::sort(halves.begin(), halves.end());
  for (std::size_t k = 0; k < halves.size();) {
    int net = 0;
    std::size_t j = k;
    for (; j < halves.size() && halves[j].low == halves[k].low && halves[j].high == halves[k].high; ++j)
      net += halves[j].turn;
    for (; net > 0; --net) edges.push_back({halves[k].low, halves[k].high});
    for (; net < 0; ++net) edges.push_back({halves[k].high, halves[k].low});
    k = j;
  }
  std::sort(edges.begin(), edges.end());
  firstOut.assign(static_cast<std::size_t>(count) + 1, 0);
  for (const Edge& e : edges) ++firstOut[static_cast<std::size_t>(e.from) + 1];
  for (std::size_t p = 1; p < firstOut.size(); ++p) firstOut[p] += firstOut[p - 1];
  // Every point has as many edges in as out, so a walk from any edge comes back to its start.
  // Each walk starts at the lowest point with an edge left and leaves every point by its lowest
  // edge left, so the edges of a point are used in their sorted order (next[p] moves on).
  next.assign(firstOut.begin(), firstOut.end() - 1);
  const auto leave = [&](int point) -> int {
    const auto p = static_cast<std::size_t>(point);
    if (next[p] == firstOut[p + 1]) return -1;
    return edges[static_cast<std::size_t>(next[p]++)].to;
  };
  for (int start = 0; start < count; ++start) {
    while (next[static_cast<std::size_t>(start)] < firstOut[static_cast<std::size_t>(start) + 1]) {
      int at = leave(start);
      out.push_back(start);
      while (at != start) {
        const int after = leave(at);
        if (after < 0) break;
        out.push_back(at);
        at = after;
      }
      out.push_back(Mesh::CONTOUR_END);
    }
  }
}

void AppendTriangleContours(std::span<const DrawVertex> points, std::span<const int> indices,
                            std::vector<glm::vec2>& outPoints, std::vector<int>& outEnds) {
  const int count = static_cast<int>(points.size());
  for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
    const int i0 = indices[t];
    const int i1 = indices[t + 1];
    const int i2 = indices[t + 2];
    if (std::min({i0, i1, i2}) < 0 || std::max({i0, i1, i2}) >= count) continue;
    const glm::vec2 a{points[static_cast<std::size_t>(i0)].x, points[static_cast<std::size_t>(i0)].y};
    glm::vec2 b{points[static_cast<std::size_t>(i1)].x, points[static_cast<std::size_t>(i1)].y};
    glm::vec2 c{points[static_cast<std::size_t>(i2)].x, points[static_cast<std::size_t>(i2)].y};
    const float turn = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (turn == 0.0f) continue;  // no area
    if (turn < 0.0f) std::swap(b, c);
    outPoints.insert(outPoints.end(), {a, b, c});
    outEnds.push_back(static_cast<int>(outPoints.size()));
  }
}

float ContourSide(std::span<const glm::vec2> points, std::span<const int> contourEnds) {
  double area = 0.0;
  std::size_t begin = 0;
  for (const int endIndex : contourEnds) {
    const std::size_t end = std::min(static_cast<std::size_t>(std::max(endIndex, 0)), points.size());
    for (std::size_t k = begin; k < end; ++k) {
      const glm::vec2 p = points[k];
      const glm::vec2 q = points[k + 1 < end ? k + 1 : begin];
      area += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
    }
    begin = std::max(begin, end);
  }
  return area > 0.0 ? 1.0f : area < 0.0 ? -1.0f : 0.0f;
}

glm::vec2 EdgeNormal(glm::vec2 p, glm::vec2 q, float side) {
  const glm::vec2 d = q - p;
  const float len = std::sqrt(d.x * d.x + d.y * d.y);
  if (len <= 1e-6f) return glm::vec2(0.0f);
  return glm::vec2(d.y, -d.x) * (side / len);
}

namespace {

// Calls at(k, n0, n1) for every point k of the contours with the outward normals of the edges
// before and after it (the edges to the nearest points that differ from it, so a point given
// twice moves with its corner).
template <class At>
void ForEachCorner(std::span<const glm::vec2> points, std::span<const int> contourEnds, float side, At&& at) {
  std::size_t begin = 0;
  for (const int endIndex : contourEnds) {
    const std::size_t end = std::min(static_cast<std::size_t>(std::max(endIndex, 0)), points.size());
    const std::size_t n = end > begin ? end - begin : 0;
    if (n >= 3) {
      auto edgeFrom = [&](std::size_t k, std::size_t step) {
        const glm::vec2 p = points[begin + k];
        for (std::size_t j = 1; j < n; ++j) {
          const glm::vec2 q = points[begin + (k + step * j) % n];
          if (q != p) return step == 1 ? EdgeNormal(p, q, side) : EdgeNormal(q, p, side);
        }
        return glm::vec2(0.0f);
      };
      for (std::size_t k = 0; k < n; ++k) at(begin + k, edgeFrom(k, n - 1), edgeFrom(k, 1));
    }
    begin = std::max(begin, end);
  }
}

template <class DistanceOf>
void Grow(std::span<const glm::vec2> points, std::span<const int> contourEnds, DistanceOf&& distanceOf,
          std::vector<glm::vec2>& out) {
  out.assign(points.begin(), points.end());
  const float side = ContourSide(points, contourEnds);
  if (side == 0.0f) return;
  ForEachCorner(points, contourEnds, side, [&](std::size_t k, glm::vec2 n0, glm::vec2 n1) {
    // The mitre: the point the distance away from both edges' lines.
    const float cosine = n0.x * n1.x + n0.y * n1.y;
    out[k] = points[k] + (n0 + n1) * (distanceOf(k) / std::max(1.0f + cosine, 0.25f));
  });
}

}  // namespace

void GrowContours(std::span<const glm::vec2> points, std::span<const int> contourEnds, float distance,
                  std::vector<glm::vec2>& out) {
  Grow(points, contourEnds, [distance](std::size_t) { return distance; }, out);
}

void GrowContours(std::span<const glm::vec2> points, std::span<const int> contourEnds,
                  std::span<const float> distances, std::vector<glm::vec2>& out) {
  Grow(points, contourEnds, [&](std::size_t k) { return k < distances.size() ? distances[k] : 0.0f; }, out);
}

}  // namespace ovl
