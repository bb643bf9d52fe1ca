#pragma once
// A flat shape as the contours a polygon rasteriser fills: taken from a mesh's outline or, for a
// mesh that has none, from its triangles; and grown outwards by a fraction of a pixel.

#include <glm/glm.hpp>

#include <span>
#include <vector>

#include "engine/Mesh.h"
#include "engine/RenderBackend.h"

namespace ovl {

// Appends mesh's contours, its vertices taken from points (already in pixels): points to
// outPoints and one past each contour's last point to outEnds. A contour index outside points
// drops that contour (a broken mesh draws what it can). Returns false, appending nothing, when
// the mesh has no contours.
bool AppendMeshContours(const Mesh& mesh, std::span<const DrawVertex> points, std::vector<glm::vec2>& outPoints,
                        std::vector<int>& outEnds);
// The same from contours of vertex indices given apart from a mesh.
void AppendContours(std::span<const int> contours, std::span<const DrawVertex> points,
                    std::vector<glm::vec2>& outPoints, std::vector<int>& outEnds);

// The outline of a set of triangles (indices into points) as contours of vertex indices, each
// ended by Mesh::CONTOUR_END: every triangle turned one way, the edges two of them share cancel,
// and what is left is walked round. Filled with the non-zero rule it covers what the triangles
// cover, but a rasteriser meets only the outside edges, not every one inside.
void TriangleOutline(std::span<const glm::vec3> points, std::span<const int> indices, std::vector<int>& out);

// Appends every whole triangle of indices as a contour of its own, all turned the same way, so
// that filled with the non-zero rule they cover their union once (where they meet edge to edge,
// no seam). Indices outside points are skipped with their triangle.
void AppendTriangleContours(std::span<const DrawVertex> points, std::span<const int> indices,
                            std::vector<glm::vec2>& outPoints, std::vector<int>& outEnds);

// Which way the contours (points, contourEnds as above) turn, all together: +1 or -1, 0 for no
// area. The shape's outside lies on the same side of every edge, a hole's edges included (a
// hole turns the other way).
float ContourSide(std::span<const glm::vec2> points, std::span<const int> contourEnds);

// The outward unit normal of the contour edge from p to q, for contours turning side.
glm::vec2 EdgeNormal(glm::vec2 p, glm::vec2 q, float side);

// Moves every edge of the contours outwards by distance pixels, corners mitred (a mitre at most
// about three times the distance): outwards away from what the shape covers, so a contour that
// is a hole shrinks. Writes the result to out.
void GrowContours(std::span<const glm::vec2> points, std::span<const int> contourEnds, float distance,
                  std::vector<glm::vec2>& out);
// The same with a distance for each point (negative: inwards).
void GrowContours(std::span<const glm::vec2> points, std::span<const int> contourEnds,
                  std::span<const float> distances, std::vector<glm::vec2>& out);

}  // namespace ovl
