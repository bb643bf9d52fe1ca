#pragma once
// Draws a frame: the camera's background, the world's meshes far to near (larger z first, ties
// in creation order), each filled from its outline where the backend can (else as triangles,
// feathered unless the target is multisampled), then the UI.

#include <glm/glm.hpp>

#include <cstddef>
#include <span>
#include <vector>

#include "engine/Feather.h"
#include "engine/RenderBackend.h"
#include "engine/SharedEdges.h"

namespace ovl {

class Engine;
class Camera;
class GameObject;
class Mesh;

class SceneRenderer {
 public:
  // Everything up to, not including, presenting: end-of-frame routines read this frame back.
  void Draw(Engine& engine, const Camera* camera, RenderBackend& backend);
  // Number of triangles of the world meshes drawn in the last frame, filled from their outlines
  // or sent as triangles (fringes not counted).
  int LastTriangleCount() const { return lastTriangles; }
  // How far a filled mesh reaches past its edges, in pixels: enough that a mesh behind covers
  // every pixel along an edge it shares with the one in front.
  static constexpr float OVERLAP_PIXELS = 0.5f;

 private:
  struct Item {
    const GameObject* object;
    float z;
  };
  // A mesh's contours in pixels, in shapePoints and contourEnds (ends relative to its first
  // point); outlined when they came from its outline, not from its triangles.
  struct Shape {
    int order;
    std::size_t pointsBegin, pointsEnd;
    std::size_t endsBegin, endsEnd;
    bool outlined;
    Color color;
  };
  // The item's mesh in pixels, into vertices.
  void Project(const Item& item, const Mesh& mesh, const Color& color);
  void FillShapes(RenderBackend& backend);
  // Sets distances to pull the shape's points in where a nearer opaque shape lies along its
  // edge on the same side.
  void PullInUnderNearer(std::span<const glm::vec2> points, std::span<const int> ends, int order);
  void DrawTriangleMeshes(RenderBackend& backend, int width, int height);
  std::vector<Item> items;  // reused from frame to frame
  std::vector<DrawVertex> vertices;
  std::vector<int> indices;
  glm::vec3 eye{0.0f};  // this frame's camera
  float pixelsPerUnit = 1.0f;
  float cx = 0.0f;
  float cy = 0.0f;
  std::vector<Shape> shapes;           // this frame's filled meshes
  std::vector<glm::vec2> shapePoints;
  std::vector<int> contourEnds;
  std::vector<float> distances;
  std::vector<unsigned char> covered;
  std::vector<glm::vec2> grown;
  int lastTriangles = 0;
  SharedEdges sharedEdges;  // the opaque meshes' outlines of this frame
  Feather feather;          // the fringe, where the target does not anti-alias triangles
};

}  // namespace ovl
