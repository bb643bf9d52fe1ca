#pragma once
// A flat disc built at run time as a fan of triangles around its centre; rebuilt on the next
// frame whenever its radius or resolution changed. Same conventions as BuildCircleMesh.

#include <glm/glm.hpp>

#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/Mesh.h"

namespace ovl {

class BuildFilledCircleMesh : public Behaviour {
 public:
  int elements = 16;
  float radius = 50.0f;
  glm::vec2 uv1{0.0f, 0.0f};
  glm::vec2 uv2{0.0f, 1.0f};
  std::shared_ptr<Mesh> mesh;
  bool createNewMeshOnCreate = true;
  bool generateNormals = true;

  void Awake() override;
  void Update() override;
  void RecalculateMesh();

  const std::vector<glm::vec3>& AllVertices() const { return allVertices; }
  const std::vector<int>& AllTriangles() const { return allTriangles; }
  int RebuildCount() const { return rebuilds; }

 private:
  int savedElements = 0;
  float savedRadius = 0.0f;
  std::vector<glm::vec3> allVertices;
  std::vector<glm::vec2> allUVs;
  std::vector<int> allTriangles;
  std::vector<glm::vec3> allNormals;
  std::vector<int> allContours;  // the rim, handed to the mesh beside its triangles
  bool busy = false;
  int rebuilds = 0;
};

}  // namespace ovl
