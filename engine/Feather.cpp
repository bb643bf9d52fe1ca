/*
 * Softens a mesh's outline with a rim one pixel wide: outline vertices get a copy pushed outward
 * with zero alpha, and quads between the edge and those copies fade the colour out. Append copies
 * the points, then needs OutwardNormals before FringeVertices, which reads the normals and fills
 * fringeIndex. Without shared edges an edge gets one quad; otherwise StretchAt classes samples
 * along it and EmitStretch draws each run of equal ones. The output pointers are set only while
 * Append runs, so the emitting methods work only from within it.
 */
#include "engine/Feather.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/SharedEdges.h"

namespace ovl {

namespace {
glm::vec2 Pos(const DrawVertex& v) { return {v.x, v.y}; }
}  // namespace

void Feather::Append(const Mesh& shape, std::span<const DrawVertex> points, int baseIndex,
                     std::vector<DrawVertex>& outVertices, std::vector<int>& outIndices, const SharedEdges* shared,
                     int order) {
  const auto& outline = shape.Outline();
  if (outline.empty()) return;
  // points may live in outVertices, which grows below: work from a copy.
  source.assign(points.begin(), points.end());
  vertices = &outVertices;
  indices = &outIndices;
  OutwardNormals(outline);
  FringeVertices(outline, outVertices);
  const int count = static_cast<int>(source.size());
  for (const auto& e : outline) {
    if (e.a >= count || e.b >= count) continue;
    Edge edge;
    edge.ifa = fringeIndex[static_cast<std::size_t>(e.a)];
    edge.ifb = fringeIndex[static_cast<std::size_t>(e.b)];
    if (edge.ifa < 0 || edge.ifb < 0) continue;
    edge.ia = baseIndex + e.a;
    edge.ib = baseIndex + e.b;
    // With nothing to compare against, or no opposite vertex to tell which side is out, the whole
    // edge gets the plain quad.
    if (shared == nullptr || shared->Empty() || e.opposite >= count) {
      outIndices.insert(outIndices.end(), {edge.ia, edge.ib, edge.ifb, edge.ia, edge.ifb, edge.ifa});
      continue;
    }
    edge.a = source[static_cast<std::size_t>(e.a)];
    edge.b = source[static_cast<std::size_t>(e.b)];
    // Copied by value, since Quad appends to outVertices and may move its storage while this edge
    // is still being drawn.
    edge.fa = outVertices[static_cast<std::size_t>(edge.ifa)];
    edge.fb = outVertices[static_cast<std::size_t>(edge.ifb)];
    const glm::vec2 normal = OutwardNormal(Pos(edge.a), Pos(edge.b), Pos(source[static_cast<std::size_t>(e.opposite)]));
    const bool opaque = edge.a.color.a >= 1.0f;
    // About one sample per three pixels: a 30-pixel edge gets 10. From 144 pixels on the count
    // stays at 48 and the samples grow longer.
    edge.samples = std::clamp(static_cast<int>(glm::length(Pos(edge.b) - Pos(edge.a)) / 3.0f), 1, 48);
    // The fringe goes only along the stretches no nearer mesh fringes: runs of equal samples.
    int runStart = 0;
    Stretch run = StretchAt(edge, normal, opaque, 0, *shared, order);
    // Samples Usual, Usual, None, Usual emit [0,2) and [2,3) here; the last run, [3,4), is emitted
    // after the loop.
    for (int k = 1; k < edge.samples; ++k) {
      const Stretch next = StretchAt(edge, normal, opaque, k, *shared, order);
      if (next == run) continue;
      EmitStretch(edge, runStart, k, run);
      runStart = k;
      run = next;
    }
    EmitStretch(edge, runStart, edge.samples, run);
  }
  vertices = nullptr;
  indices = nullptr;
}

void Feather::OutwardNormals(const std::vector<Mesh::OutlineEdge>& outline) {
  const int count = static_cast<int>(source.size());
  normals.assign(source.size(), glm::vec2(0.0f));
  for (const auto& e : outline) {
    if (e.a >= count || e.b >= count || e.opposite >= count) continue;
    const glm::vec2 pa = Pos(source[static_cast<std::size_t>(e.a)]);
    const glm::vec2 d = Pos(source[static_cast<std::size_t>(e.b)]) - pa;
    const float len = std::sqrt(d.x * d.x + d.y * d.y);
    if (len <= 1e-6f) continue;
    glm::vec2 n{-d.y / len, d.x / len};
    // The perpendicular is flipped when it points toward the triangle's third vertex, so the
    // winding of the outline does not matter.
    if (glm::dot(n, Pos(source[static_cast<std::size_t>(e.opposite)]) - pa) > 0.0f) n = -n;
    // Unit normals add up at a corner: (1,0) and (0,1) give (1,1), which FringeVertices scales
    // back to length one, about (0.71,0.71).
    normals[static_cast<std::size_t>(e.a)] += n;
    normals[static_cast<std::size_t>(e.b)] += n;
  }
}

void Feather::FringeVertices(const std::vector<Mesh::OutlineEdge>& outline, std::vector<DrawVertex>& outVertices) {
  const int count = static_cast<int>(source.size());
  // -1 means no fringe vertex, and Append skips an edge that has one at either end.
  fringeIndex.assign(source.size(), -1);
  for (const auto& e : outline) {
    for (int v : {e.a, e.b}) {
      if (v >= count || fringeIndex[static_cast<std::size_t>(v)] >= 0) continue;
      glm::vec2 n = normals[static_cast<std::size_t>(v)];
      const float len = std::sqrt(n.x * n.x + n.y * n.y);
      // Normals that cancel out leave no outward direction, so the vertex stays at -1.
      if (len <= 1e-6f) continue;
      n /= len;
      DrawVertex f = source[static_cast<std::size_t>(v)];
      f.x += n.x;
      f.y += n.y;
      f.color.a = 0.0f;
      fringeIndex[static_cast<std::size_t>(v)] = static_cast<int>(outVertices.size());
      outVertices.push_back(f);
    }
  }
}

Feather::Stretch Feather::StretchAt(const Edge& edge, glm::vec2 normal, bool opaque, int sample,
                                    const SharedEdges& shared, int order) const {
  // Sampled at the middle of each piece: with 10 samples the first sits at 0.05 and the last at
  // 0.95.
  const float t = (static_cast<float>(sample) + 0.5f) / static_cast<float>(edge.samples);
  const glm::vec2 p = Pos(edge.a) + (Pos(edge.b) - Pos(edge.a)) * t;
  if (shared.CoveredAfter(p, normal, order)) return Stretch::None;
  // Two tessellations of one circle differ by a fraction of a pixel, which would show the
  // earlier mesh's colour along its edge: the solid reaches over it.
  return opaque && shared.SharedBefore(p, normal, order) ? Stretch::Grown : Stretch::Usual;
}

void Feather::EmitStretch(const Edge& edge, int from, int to, Stretch what) {  // samples [from, to)
  if (what == Stretch::None) return;
  // A whole usual edge reuses the vertices already there and adds only indices.
  if (what == Stretch::Usual && from == 0 && to == edge.samples) {
    indices->insert(indices->end(), {edge.ia, edge.ib, edge.ifb, edge.ia, edge.ifb, edge.ifa});
    return;
  }
  const float t0 = static_cast<float>(from) / static_cast<float>(edge.samples);
  const float t1 = static_cast<float>(to) / static_cast<float>(edge.samples);
  if (what == Stretch::Usual) {
    const DrawVertex w0 = Lerp(edge.a, edge.b, t0);
    const DrawVertex w1 = Lerp(edge.a, edge.b, t1);
    // A partial stretch begins or ends where the mesh has no vertex, so it brings its own and
    // overlaps the solid by a pixel.
    Quad(Inner(edge, t0), Inner(edge, t1), w1, w0);
    Quad(w0, w1, Lerp(edge.fa, edge.fb, t1), Lerp(edge.fa, edge.fb, t0));
    return;
  }
  // The extra pixel of solid tapers in over the run's first sample and out over its last, so
  // the fringe has no step where it meets the usual one.
  const float step = 1.0f / static_cast<float>(edge.samples);
  // A single sample has to taper in and out, so it is split at its middle.
  if (to - from == 1) {
    EmitGrown(edge, t0, (t0 + t1) * 0.5f, 0.0f, 1.0f);
    EmitGrown(edge, (t0 + t1) * 0.5f, t1, 1.0f, 0.0f);
    return;
  }
  // Only run ends inside the edge taper; one at the edge's own end stays full. With 10 samples,
  // the run [0,4) is full from 0 to 0.3 and tapers off by 0.4.
  EmitGrown(edge, t0, t0 + step, from == 0 ? 1.0f : 0.0f, 1.0f);
  if (to - from > 2) EmitGrown(edge, t0 + step, t1 - step, 1.0f, 1.0f);
  EmitGrown(edge, t1 - step, t1, 1.0f, to == edge.samples ? 1.0f : 0.0f);
}

// g0 and g1 say how far the solid has grown at each end. At 0 it stops on the edge and fades over
// the first pixel; at 1 it reaches the fringe line and fades out one pixel beyond.
void Feather::EmitGrown(const Edge& edge, float u0, float u1, float g0, float g1) {
  const DrawVertex w0 = Lerp(edge.a, edge.b, u0);
  const DrawVertex w1 = Lerp(edge.a, edge.b, u1);
  const DrawVertex h0 = Lerp(edge.fa, edge.fb, u0);
  const DrawVertex h1 = Lerp(edge.fa, edge.fb, u1);
  // The fringe vertex pushed a further k pixels out; with opaqueEnd it takes the solid's colour.
  auto out = [](const DrawVertex& solid, const DrawVertex& fringe, float k, bool opaqueEnd) {
    DrawVertex r = fringe;
    r.x = fringe.x + (fringe.x - solid.x) * k;
    r.y = fringe.y + (fringe.y - solid.y) * k;
    if (opaqueEnd) r.color = solid.color;
    return r;
  };
  DrawVertex c0 = Lerp(w0, out(w0, h0, 0.0f, true), g0);
  DrawVertex c1 = Lerp(w1, out(w1, h1, 0.0f, true), g1);
  c0.color = w0.color;
  c1.color = w1.color;
  Quad(Inner(edge, u0), Inner(edge, u1), c1, c0);                       // the solid, from a pixel inside
  Quad(c0, c1, out(w1, h1, g1, false), out(w0, h0, g0, false));  // then the fringe
}

void Feather::Quad(const DrawVertex& v0, const DrawVertex& v1, const DrawVertex& f1, const DrawVertex& f0) {
  // Taken before the insert, so it is the index of v0. The corners go round the quad, and both
  // triangles share the diagonal from v0 to f1.
  const int i = static_cast<int>(vertices->size());
  vertices->insert(vertices->end(), {v0, v1, f1, f0});
  indices->insert(indices->end(), {i, i + 1, i + 2, i, i + 2, i + 3});
}

// Mirrors the fringe point through the edge: with the edge at x 10 and the fringe at 11, the
// result is at 9, in the solid's colour.
DrawVertex Feather::Inner(const Edge& edge, float u) {
  DrawVertex w = Lerp(edge.a, edge.b, u);
  const DrawVertex h = Lerp(edge.fa, edge.fb, u);
  w.x -= h.x - w.x;
  w.y -= h.y - w.y;
  return w;
}

// Blends the position only; all else comes from u, so points between two fringe vertices keep zero
// alpha.
DrawVertex Feather::Lerp(const DrawVertex& u, const DrawVertex& v, float t) {
  DrawVertex w = u;
  w.x = u.x + (v.x - u.x) * t;
  w.y = u.y + (v.y - u.y) * t;
  return w;
}

}  // namespace ovl
