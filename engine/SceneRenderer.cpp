#include "engine/SceneRenderer.h"

#include <algorithm>

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Mesh.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiSystem.h"

namespace ovl {

void SceneRenderer::Draw(Engine& engine, const Camera* camera, RenderBackend& backend) {
  const int width = backend.Width();
  const int height = backend.Height();
  // The target is the screen: a size it has changed to is heard before anything is placed.
  engine.SetScreenSize(width, height);
  backend.BeginFrame(camera != nullptr ? camera->backgroundColor : Color::Black());
  lastTriangles = 0;

  if (camera != nullptr && camera->Owner().ActiveInHierarchy() && camera->orthographicSize > 0.0f) {
    items.clear();
    for (const auto& object : engine.scene.Objects()) {
      const GameObject& o = *object;
      if (o.GetComponent<RectTransform>() != nullptr || !o.ActiveInHierarchy()) continue;
      const auto* filter = o.GetComponent<MeshFilter>();
      const auto* renderer = o.GetComponent<MeshRenderer>();
      if (filter == nullptr || renderer == nullptr || !renderer->enabled || !filter->mesh) continue;
      if (filter->mesh->Triangles().empty()) continue;
      items.push_back({&o, o.WorldPosition().z});
    }
    // Far to near, ties in creation order. (A stable sort would allocate a buffer every frame.)
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
      if (a.z != b.z) return a.z > b.z;
      return a.object->CreationIndex() < b.object->CreationIndex();
    });

    const glm::vec3 eye = camera->Owner().WorldPosition();
    const float pixelsPerUnit = static_cast<float>(height) / (2.0f * camera->orthographicSize);
    const float cx = width * 0.5f;
    const float cy = height * 0.5f;
    auto project = [&](const Item& item, const Mesh& mesh, const Color& color) {
      const glm::mat4 m = item.object->LocalToWorld();
      vertices.clear();
      for (const glm::vec3& v : mesh.Vertices()) {
        const glm::vec4 w = m * glm::vec4(v, 1.0f);
        vertices.push_back({cx + (w.x - eye.x) * pixelsPerUnit, cy - (w.y - eye.y) * pixelsPerUnit, color});
      }
    };
    // Every outline first, so each mesh leaves out its fringe where an opaque one drawn after it
    // feathers the same edge (the arc on its ring), and an opaque mesh lying along the edge of
    // one drawn before it covers that edge whole: else the mesh behind shows as a thin line of
    // its colour along the edge of the one in front.
    sharedEdges.Clear(width, height);
    for (std::size_t i = 0; i < items.size(); ++i) {
      const Mesh& mesh = *items[i].object->GetComponent<MeshFilter>()->mesh;
      const Color color = items[i].object->GetComponent<MeshRenderer>()->DrawColor();
      if (color.a <= 0.0f) continue;
      project(items[i], mesh, color);
      sharedEdges.Add(mesh, vertices, static_cast<int>(i), color.a >= 1.0f);
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
      const Item& item = items[i];
      const Mesh& mesh = *item.object->GetComponent<MeshFilter>()->mesh;
      const Color color = item.object->GetComponent<MeshRenderer>()->DrawColor();
      if (color.a <= 0.0f) continue;
      project(item, mesh, color);
      indices.clear();
      const auto& tris = mesh.Triangles();
      const int vertexCount = static_cast<int>(vertices.size());
      for (int index : tris) {
        if (index < 0 || index >= vertexCount) continue;  // a broken mesh draws what it can
        indices.push_back(index);
      }
      indices.resize(indices.size() - indices.size() % 3);
      lastTriangles += static_cast<int>(indices.size() / 3);
      AppendFeather(mesh, std::span<const DrawVertex>(vertices.data(), vertices.size()), 0, vertices, indices, &sharedEdges,
                    static_cast<int>(i));
      backend.DrawTriangles(vertices, indices);
    }
  }

  if (engine.ui) {
    engine.ui->Draw(backend);
  }
}

}  // namespace ovl
