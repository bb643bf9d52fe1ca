#include "engine/Mesh.h"

#include <algorithm>
#include <map>

namespace ovl {

void Mesh::Clear() {
  vertices.clear();
  uvs.clear();
  normals.clear();
  triangles.clear();
  contours.clear();
  ++version;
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
  // Count every undirected edge; the ones used once are the outline.
  std::map<std::pair<int, int>, std::pair<int, int>> edges;  // key -> (uses, opposite vertex)
  const std::size_t n = triangles.size() - triangles.size() % 3;
  for (std::size_t t = 0; t < n; t += 3) {
    const int v[3] = {triangles[t], triangles[t + 1], triangles[t + 2]};
    for (int k = 0; k < 3; ++k) {
      const int a = v[k];
      const int b = v[(k + 1) % 3];
      const int c = v[(k + 2) % 3];
      auto key = std::minmax(a, b);
      auto& entry = edges[{key.first, key.second}];
      entry.first += 1;
      entry.second = c;
    }
  }
  for (const auto& [key, entry] : edges) {
    if (entry.first == 1) outline.push_back({key.first, key.second, entry.second});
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
