#pragma once
// Draws a frame: the camera's background, the world's meshes far to near (larger z first, ties
// in creation order) with feathered outlines, then the UI.

#include <vector>

#include "engine/RenderBackend.h"
#include "engine/SharedEdges.h"

namespace ovl {

class Engine;
class Camera;
class GameObject;

class SceneRenderer {
 public:
  // Everything up to, not including, presenting: end-of-frame routines read this frame back.
  void Draw(Engine& engine, const Camera* camera, RenderBackend& backend);
  // Number of world triangles drawn in the last frame (fringes not counted).
  int LastTriangleCount() const { return lastTriangles; }

 private:
  struct Item {
    const GameObject* object;
    float z;
  };
  std::vector<Item> items;  // reused from frame to frame
  std::vector<DrawVertex> vertices;
  std::vector<int> indices;
  int lastTriangles = 0;
  SharedEdges sharedEdges;  // the opaque meshes' outlines of this frame
};

}  // namespace ovl
