#pragma once
// Meshes and what draws them: the mesh (vertices, texture coordinates, normals, triangles,
// explicit bounds, a name), the mesh holder, a renderer that can be switched off, and the
// material whose colour property "_Color" tints the object.

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/Color.h"
#include "engine/Component.h"

namespace ovl {

struct Bounds {
  glm::vec3 center{0.0f};
  glm::vec3 size{0.0f};
};

class Mesh {
 public:
  explicit Mesh(std::string meshName = {}) : name(std::move(meshName)) {}

  const std::string& Name() const { return name; }
  void SetName(std::string value) { name = std::move(value); }

  void Clear();
  // Takes room for this many vertices (with their texture coordinates, and normals when asked),
  // triangle indices and contour entries without changing the mesh: later sets up to that size
  // allocate nothing.
  void Reserve(std::size_t vertexCount, std::size_t indexCount, std::size_t contourCount, bool withNormals);
  void SetVertices(std::span<const glm::vec3> values);
  void SetUVs(std::span<const glm::vec2> values);
  void SetTriangles(std::span<const int> values);
  void SetNormals(std::span<const glm::vec3> values);
  void SetBounds(const Bounds& value) { bounds = value; }
  // The shape's boundary as closed contours of vertex indices, each contour ended by
  // CONTOUR_END (a ring's outer edge one way and its inner edge the other, a sector's outer
  // edge, end, inner edge back and start). Filled with the non-zero rule it covers exactly what
  // the triangles cover; a drawer fills it in one pass instead of the triangles. Empty when the
  // builder gave none; Clear empties it.
  static constexpr int CONTOUR_END = -1;
  void SetContours(std::span<const int> values);
  const std::vector<int>& Contours() const { return contours; }

  const std::vector<glm::vec3>& Vertices() const { return vertices; }
  const std::vector<glm::vec2>& UVs() const { return uvs; }
  const std::vector<glm::vec3>& Normals() const { return normals; }
  const std::vector<int>& Triangles() const { return triangles; }
  const Bounds& GetBounds() const { return bounds; }
  // Bumped on every change, so a drawer can cache what it derives from the geometry.
  std::uint64_t Version() const { return version; }

  // The outline of the mesh: edges used by exactly one triangle, each with the triangle's third
  // vertex (to tell inside from outside). Derived once per version; the drawer feathers it.
  struct OutlineEdge {
    int a, b, opposite;
  };
  const std::vector<OutlineEdge>& Outline() const;

 private:
  std::string name;
  std::vector<glm::vec3> vertices;
  std::vector<glm::vec2> uvs;
  std::vector<glm::vec3> normals;
  std::vector<int> triangles;
  std::vector<int> contours;
  Bounds bounds;
  std::uint64_t version = 0;
  mutable std::vector<OutlineEdge> outline;
  mutable std::uint64_t outlineVersion = ~std::uint64_t{0};
};

class Material {
 public:
  explicit Material(std::string materialName = "Default") : name(std::move(materialName)) {}
  const std::string& Name() const { return name; }
  void SetColor(std::string_view property, const Color& value);
  Color GetColor(std::string_view property) const;
  bool HasProperty(std::string_view property) const;

 private:
  std::string name;
  std::vector<std::pair<std::string, Color>> colors{{"_Color", Color::White()}};
};

// The mesh holder: hands a mesh to the object's renderer.
class MeshFilter : public Component {
 public:
  std::shared_ptr<Mesh> mesh;
};

// A behaviour that builds its object's mesh, and may leave that until the object is first drawn
// (a piece of the board made ahead of play, shown later or never): before drawing an object
// whose mesh is missing or empty, the scene renderer asks its builder to build what waits.
class MeshBuilder : public Behaviour {
 public:
  virtual void BuildWaitingMesh() = 0;
};

class MeshRenderer : public Component {
 public:
  bool enabled = true;
  // Shared until someone asks for the object's own material; from then on the object has its
  // own copy, so a colour set on one object never shows on another.
  void SetSharedMaterial(std::shared_ptr<Material> m) {
    sharedMaterial = std::move(m);
    ownMaterial.reset();
  }
  const std::shared_ptr<Material>& SharedMaterial() const { return ownMaterial ? ownMaterial : sharedMaterial; }
  Material& OwnMaterial();
  bool HasOwnMaterial() const { return static_cast<bool>(ownMaterial); }
  // The colour "_Color" this object draws with.
  Color DrawColor() const;

 private:
  std::shared_ptr<Material> sharedMaterial;
  std::shared_ptr<Material> ownMaterial;
};

}  // namespace ovl
