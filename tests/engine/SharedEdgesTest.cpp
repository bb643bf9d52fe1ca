// The index of outlines that lets a mesh leave out its fringe where one in front feathers the
// same edge.

#include <gtest/gtest.h>

#include <vector>

#include "engine/Mesh.h"
#include "engine/SharedEdges.h"

namespace ovl::test {
namespace {

// A square from (x, y) to (x + size, y + size), in pixels, as two triangles.
struct Square {
  Mesh mesh;
  std::vector<DrawVertex> points;
  Square(float x, float y, float size) {
    const std::vector<glm::vec3> corners = {{x, y, 0}, {x + size, y, 0}, {x + size, y + size, 0}, {x, y + size, 0}};
    const std::vector<int> triangles = {0, 1, 2, 0, 2, 3};
    mesh.SetVertices(corners);
    mesh.SetTriangles(triangles);
    for (const auto& v : mesh.Vertices()) points.push_back({v.x, v.y, Color::White()});
  }
};

TEST(SharedEdgesTest, AnEdgeFeatheredByAMeshInFrontIsCovered) {
  const Square back(10, 10, 40);
  const Square front(10, 10, 20);  // shares the top and left edges of the back's upper part
  SharedEdges shared;
  shared.Clear(100, 100);
  shared.Add(back.mesh, back.points, 0, true);
  shared.Add(front.mesh, front.points, 1, true);
  const glm::vec2 up{0, -1};
  // On the shared top edge, with the same outside: covered for the back, not the other way.
  EXPECT_TRUE(shared.CoveredAfter({20.0f, 10.3f}, up, 0));
  EXPECT_FALSE(shared.CoveredAfter({20.0f, 10.3f}, up, 1));
  EXPECT_TRUE(shared.SharedBefore({20.0f, 10.3f}, up, 1));
  // Past the front's end the top edge is the back's alone.
  EXPECT_FALSE(shared.CoveredAfter({40.0f, 10.0f}, up, 0));
  // The same place seen with the outside the other way (a neighbour's edge) is not covered.
  EXPECT_FALSE(shared.CoveredAfter({20.0f, 10.0f}, {0, 1}, 0));
  // More than a pixel off the front's edge is not covered.
  EXPECT_FALSE(shared.CoveredAfter({20.0f, 11.5f}, up, 0));
}

TEST(SharedEdgesTest, ASeeThroughMeshInFrontCoversNothing) {
  const Square back(10, 10, 40);
  const Square front(10, 10, 40);
  SharedEdges shared;
  shared.Clear(100, 100);
  shared.Add(back.mesh, back.points, 0, true);
  shared.Add(front.mesh, front.points, 1, false);
  EXPECT_FALSE(shared.CoveredAfter({20.0f, 10.0f}, {0, -1}, 0));
  // It still lies along the opaque one behind it.
  EXPECT_TRUE(shared.SharedBefore({20.0f, 10.0f}, {0, -1}, 1));
  shared.Clear(100, 100);
  EXPECT_TRUE(shared.Empty());
  EXPECT_FALSE(shared.SharedBefore({20.0f, 10.0f}, {0, -1}, 1));
}

}  // namespace
}  // namespace ovl::test
