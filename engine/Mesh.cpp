#include "engine/Mesh.h"

#include <algorithm>
#include <vector>

namespace ovl {

void Mesh::Clear() {
  vertices.clear();
  uvs.clear();
  normals.clear();
  triangles.clear();
  contours.clear();
  ++version;
}

void Mesh::Reserve(std::size_t vertexCount, std::size_t indexCount, std::size_t contourCount, bool withNormals) {
  vertices.reserve(vertexCount);
  uvs.reserve(vertexCount);
  if (withNormals) normals.reserve(vertexCount);
  triangles.reserve(indexCount);
  contours.reserve(contourCount);
}

void Mesh::SetContours(std::span<const int> values) {
  contours.assign(values.begin(), values.end());
  ++version;
}

void Mesh::SetVertices(std::span<const glm::vec3> values) {
  vertices.assign(values.begin(), values.end());
  ++version;
}
void Mesh::SetUVs(std::span<const glm::vec2> values) {
  uvs.assign(values.begin(), values.end());
  ++version;
}
void Mesh::SetTriangles(std::span<const int> values) {
  triangles.assign(values.begin(), values.end());
  ++version;
}
void Mesh::SetNormals(std::span<const glm::vec3> values) {
  normals.assign(values.begin(), values.end());
  ++version;
}

const std::vector<Mesh::OutlineEdge>& Mesh::Outline() const {
  if (outlineVersion == version) return outline;
  outlineVersion = version;
  outline.clear();
  // Every undirected edge of every triangle, sorted by its ends: the ones that appear once are
  // the outline, in the order of their ends. One flat list, not a node per edge: a ring of 1,440
  // stations has some 8,600 edges, and a board of them rebuilds every frame while it steps in.
  struct HalfEdge {
    int a, b, opposite;
  };
  std::vector<HalfEdge> edges;
  const std::size_t n = triangles.size() - triangles.size() % 3;
  edges.reserve(n);
  for (std::size_t t = 0; t < n; t += 3) {
    const int v[3] = {triangles[t], triangles[t + 1], triangles[t + 2]};
    for (int k = 0; k < 3; ++k) {
      const auto key = std::minmax(v[k], v[(k + 1) % 3]);
      edges.push_back({key.first, key.second, v[(k + 2) % 3]});
    }
  }
  // An outline edge has one triangle, so its corner is that triangle's whatever the order.
  std::sort(edges.begin(), edges.end(),
                   [](const HalfEdge& x, const HalfEdge& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; });
  for (std::size_t i = 0; i < edges.size();) {
    std::size_t j = i + 1;
    while (j < edges.size() && edges[j].a == edges[i].a && edges[j].b == edges[i].b) ++j;
    if (j - i == 1) outline.push_back({edges[i].a, edges[i].b, edges[i].opposite});
    i = j;
  }
  return outline;
}

void Material::SetColor(std::string_view property, const Color& value) {
  for (auto& [key, color] : colors) {
    if (key == property) {
      color = value;
      return;
    }
  }
  colors.emplace_back(std::string(property), value);
}

Color Material::GetColor(std::string_view property) const {
  for (const auto& [key, color] : colors) {
    if (key == property) return color;
  }
  return Color::White();
}

bool Material::HasProperty(std::string_view property) const {
  return std::any_of(colors.begin(), colors.end(), [&](const auto& kv) { return kv.first == property; });
}

Material& MeshRenderer::OwnMaterial() {
  if (!ownMaterial) {
    ownMaterial = sharedMaterial ? std::make_shared<Material>(*sharedMaterial) : std::make_shared<Material>();
  }
  return *ownMaterial;
}

Color MeshRenderer::DrawColor() const {
  const auto& m = SharedMaterial();
  return m ? m->GetColor("_Color") : Color::White();
}

}  // namespace ovl
