#pragma once
// Where two opaque meshes share an outline (the arc lying on its ring, a fill piece laid into a
// gap), both feather the same pixels. Blended one over the other, the fringe of the mesh behind
// shows through the fringe of the one in front as a thin line of its colour along the front's
// edge. This index of the outlines of the meshes in front lets the one behind leave out its
// fringe wherever a nearer mesh feathers the same edge outwards.

#include <glm/glm.hpp>

#include <span>
#include <vector>

#include "engine/Mesh.h"
#include "engine/RenderBackend.h"

namespace ovl {

class SharedEdges {
 public:
  // Forgets every outline; the screen is width x height pixels.
  void Clear(int width, int height);
  // Adds the outline of the mesh drawn order-th (points already in pixels).
  void Add(const Mesh& mesh, std::span<const DrawVertex> points, int order, bool opaque);
  // Adds the contours of the shape drawn order-th (in pixels; contourEnds[k] one past the last
  // point of contour k), as a polygon filler takes them.
  void AddContours(std::span<const glm::vec2> points, std::span<const int> contourEnds, int order, bool opaque);
  // Whether the outline of an opaque mesh drawn after order runs through p (within three
  // quarters of a pixel) with its outside the same way as normal, so that its own fringe covers
  // the pixels there; a see-through one does not hide what lies behind its fringe.
  bool CoveredAfter(glm::vec2 p, glm::vec2 normal, int order) const { return Shared(p, normal, order, true); }
  // Whether the outline of any mesh drawn before order runs through p that way.
  bool SharedBefore(glm::vec2 p, glm::vec2 normal, int order) const { return Shared(p, normal, order, false); }
  // As CoveredAfter, but p must lie beside an edge, not past its ends: whether an opaque shape
  // drawn after order runs along p itself (a point just past the end of the arc is not under it).
  bool RunsAlongAfter(glm::vec2 p, glm::vec2 normal, int order) const { return Shared(p, normal, order, true, true); }
  bool Empty() const { return edges.empty(); }

 private:
  bool Shared(glm::vec2 p, glm::vec2 normal, int order, bool after, bool beside = false) const;
  void AddEdge(glm::vec2 a, glm::vec2 b, glm::vec2 normal, int order, bool opaque);
  struct Edge {
    glm::vec2 a;
    glm::vec2 b;
    glm::vec2 normal;  // outwards
    int order;
    bool opaque;
  };
  struct Entry {
    int cell;  // bucket: cell * DIRECTIONS + direction
    int edge;
  };
  // The edges crossing each cell, as one flat list sorted by cell when first asked; every list
  // keeps its capacity between frames, so a frame of play allocates nothing once the busiest
  // board has been seen.
  void Sort() const;
  // Edges are sorted by cell and by which way they face (one of DIRECTIONS sectors of the
  // circle), so a query looks only at those facing about its own way.
  static constexpr float CELL = 12.0f;  // pixels
  static constexpr int DIRECTIONS = 8;
  static int Direction(glm::vec2 normal);
  std::vector<Edge> edges;
  std::vector<Entry> entries;           // in the order added
  mutable std::vector<int> cellStart;   // bucket b's edges are byCell[cellStart[b] .. cellStart[b + 1])
  mutable std::vector<int> byCell;
  mutable bool sorted = true;
  int columns = 0;
  int rows = 0;
};

// The outward unit normal of the outline edge a-b of a flat shape whose third corner is
// opposite; zero for an edge of no length.
glm::vec2 OutwardNormal(glm::vec2 a, glm::vec2 b, glm::vec2 opposite);

}  // namespace ovl
