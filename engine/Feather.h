#pragma once
// A one-pixel fringe that fades a flat shape's outline to transparent, for drawing targets that
// do not anti-alias triangles themselves (a GPU without multisampling, SDL's software renderer).
// Each outline vertex moves out by a pixel along the mean of its edges' outward normals, so
// neighbouring edges share their fringe corners. With the frame's shared-edge index, a stretch
// of outline that a mesh drawn later fringes the same way gets none, and an opaque mesh lying
// along an edge of one drawn earlier reaches a pixel further out over it.
//
// One Feather is kept by each drawer and reused for every shape, so its scratch buffers stop
// growing once they have seen the largest shape.

#include <span>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/Mesh.h"
#include "engine/RenderBackend.h"

namespace ovl {

class SharedEdges;

class Feather {
 public:
  // Appends the fringe of `shape` to the draw lists. points are the shape's vertices already in
  // pixels (they may live in outVertices: the fringe works from a copy); baseIndex is where the
  // first of them sits in outVertices. With shared, order is the shape's place in the frame.
  void Append(const Mesh& shape, std::span<const DrawVertex> points, int baseIndex,
              std::vector<DrawVertex>& outVertices, std::vector<int>& outIndices,
              const SharedEdges* shared = nullptr, int order = 0);

 private:
  // What fringes one stretch of an edge: the usual fringe, none (a later mesh fringes it), or a
  // pixel more of solid first (an earlier mesh lies along it).
  enum class Stretch { Usual, None, Grown };

  // One outline edge while its fringe is made.
  struct Edge {
    DrawVertex a, b;    // its ends, on the shape
    DrawVertex fa, fb;  // their fringe vertices, a pixel out
    int ia = 0, ib = 0, ifa = 0, ifb = 0;  // the same as indices into the draw list
    int samples = 1;    // the edge is judged every few pixels
  };

  void OutwardNormals(const std::vector<Mesh::OutlineEdge>& outline);
  void FringeVertices(const std::vector<Mesh::OutlineEdge>& outline, std::vector<DrawVertex>& outVertices);
  Stretch StretchAt(const Edge& edge, glm::vec2 normal, bool opaque, int sample, const SharedEdges& shared,
                    int order) const;
  void EmitStretch(const Edge& edge, int from, int to, Stretch what);
  void EmitGrown(const Edge& edge, float u0, float u1, float g0, float g1);
  void Quad(const DrawVertex& v0, const DrawVertex& v1, const DrawVertex& f1, const DrawVertex& f0);
  // A point of the edge between two of the shape's corners meets the shape's triangles in a T;
  // a strip from a pixel inwards, over the solid, leaves the rasteriser no hole along it.
  static DrawVertex Inner(const Edge& edge, float u);
  static DrawVertex Lerp(const DrawVertex& u, const DrawVertex& v, float t);

  std::vector<DrawVertex> source;   // the shape's points, copied
  std::vector<glm::vec2> normals;   // each point's summed outward normals
  std::vector<int> fringeIndex;     // each point's fringe vertex in the draw list, or -1
  std::vector<DrawVertex>* vertices = nullptr;  // the draw lists being appended to
  std::vector<int>* indices = nullptr;
};

}  // namespace ovl
