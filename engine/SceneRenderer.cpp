#include "engine/SceneRenderer.h"

#include <algorithm>

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Feather.h"
#include "engine/Mesh.h"
#include "engine/ShapeOutline.h"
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
      if (filter == nullptr || renderer == nullptr || !renderer->enabled) continue;
      if (!filter->mesh || filter->mesh->Triangles().empty()) {
        if (auto* builder = o.GetComponent<MeshBuilder>()) builder->BuildWaitingMesh();
        if (!renderer->enabled || !filter->mesh || filter->mesh->Triangles().empty()) continue;
      }
      items.push_back({&o, o.WorldPosition().z});
    }
    // Far to near, ties in creation order. (A stable sort would allocate a buffer every frame.)
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
      if (a.z != b.z) return a.z > b.z;
      return a.object->CreationIndex() < b.object->CreationIndex();
    });

    eye = camera->Owner().WorldPosition();
    pixelsPerUnit = static_cast<float>(height) / (2.0f * camera->orthographicSize);
    cx = width * 0.5f;
    cy = height * 0.5f;
    // Drawing into memory, each mesh is filled once from its outline, grown by half a pixel:
    // where two meshes meet edge to edge the one behind then covers the pixels along the edge
    // whole, so the one in front is blended over it and never over the background (no seam).
    // Where an opaque mesh in front lies along the same edge on the same side (the arc on its
    // ring), the one behind is pulled in by half a pixel instead, so its edge pixels lie under
    // the front's solid and its colour never shows as a line along the front's edge.
    if (backend.FillsPolygons()) {
      FillShapes(backend);
    } else {
      DrawTriangleMeshes(backend, width, height);
    }
  }

  if (engine.ui) {
    engine.ui->Draw(backend);
  }
}

void SceneRenderer::Project(const Item& item, const Mesh& mesh, const Color& color) {
  const glm::mat4 m = item.object->LocalToWorld();
  vertices.clear();
  for (const glm::vec3& v : mesh.Vertices()) {
    const glm::vec4 w = m * glm::vec4(v, 1.0f);
    vertices.push_back({cx + (w.x - eye.x) * pixelsPerUnit, cy - (w.y - eye.y) * pixelsPerUnit, color});
  }
}

void SceneRenderer::FillShapes(RenderBackend& backend) {
  shapes.clear();
  shapePoints.clear();
  contourEnds.clear();
  int opaqueOutlined = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Mesh& mesh = *items[i].object->GetComponent<MeshFilter>()->mesh;
    const Color color = items[i].object->GetComponent<MeshRenderer>()->DrawColor();
    if (color.a <= 0.0f) continue;
    Project(items[i], mesh, color);
    lastTriangles += static_cast<int>(mesh.Triangles().size() / 3);
    Shape shape{static_cast<int>(i), shapePoints.size(), 0, contourEnds.size(), 0, true, color};
    // Contour ends are kept relative to the shape's first point.
    const std::size_t endsBefore = contourEnds.size();
    const std::size_t base = shapePoints.size();
    if (!AppendMeshContours(mesh, vertices, shapePoints, contourEnds)) {
      AppendTriangleContours(vertices, mesh.Triangles(), shapePoints, contourEnds);
      shape.outlined = false;  // triangles meet inside the shape: they are filled as they are
    }
    for (std::size_t k = endsBefore; k < contourEnds.size(); ++k) contourEnds[k] -= static_cast<int>(base);
    shape.pointsEnd = shapePoints.size();
    shape.endsEnd = contourEnds.size();
    if (shape.outlined && color.a >= 1.0f) ++opaqueOutlined;
    shapes.push_back(shape);
  }
  auto pointsOf = [&](const Shape& s) {
    return std::span<const glm::vec2>(shapePoints.data() + s.pointsBegin, s.pointsEnd - s.pointsBegin);
  };
  auto endsOf = [&](const Shape& s) {
    return std::span<const int>(contourEnds.data() + s.endsBegin, s.endsEnd - s.endsBegin);
  };
  // Only opaque meshes hide what is behind their edges; with fewer than two nothing lies on another.
  const bool index = opaqueOutlined >= 2;
  if (index) {
    sharedEdges.Clear(backend.Width(), backend.Height());
    for (const Shape& s : shapes) {
      if (s.outlined && s.color.a >= 1.0f) sharedEdges.AddContours(pointsOf(s), endsOf(s), s.order, true);
    }
  }
  for (const Shape& s : shapes) {
    const auto points = pointsOf(s);
    if (!s.outlined) {
      backend.FillPolygon(points, endsOf(s), s.color);
      continue;
    }
    distances.assign(points.size(), OVERLAP_PIXELS);
    if (index) PullInUnderNearer(points, endsOf(s), s.order);
    GrowContours(points, endsOf(s), distances, grown);
    backend.FillPolygon(grown, endsOf(s), s.color);
  }
}

void SceneRenderer::PullInUnderNearer(std::span<const glm::vec2> points, std::span<const int> ends, int order) {
  // A point is pulled in when both of its edges have an opaque nearer shape running along their
  // middles on the same side; so the shape stays whole up to where the nearer one ends.
  const float side = ContourSide(points, ends);
  if (side == 0.0f) return;
  covered.assign(points.size(), 0);  // covered[k]: the edge from point k to the next
  std::size_t begin = 0;
  for (const int endIndex : ends) {
    const std::size_t end = std::min(static_cast<std::size_t>(std::max(endIndex, 0)), points.size());
    for (std::size_t k = begin; k < end; ++k) {
      const glm::vec2 a = points[k];
      const glm::vec2 b = points[k + 1 < end ? k + 1 : begin];
      const glm::vec2 normal = EdgeNormal(a, b, side);
      covered[k] = normal != glm::vec2(0.0f) && sharedEdges.RunsAlongAfter((a + b) * 0.5f, normal, order);
    }
    for (std::size_t k = begin; k < end; ++k) {
      if (covered[k] && covered[k > begin ? k - 1 : end - 1]) distances[k] = -OVERLAP_PIXELS;
    }
    begin = std::max(begin, end);
  }
}

void SceneRenderer::DrawTriangleMeshes(RenderBackend& backend, int width, int height) {
  // Triangles: as they are on a multisampled target; elsewhere with a feathered fringe, every
  // outline indexed first so that each mesh leaves out its fringe where an opaque one drawn
  // after it feathers the same edge (the arc on its ring).
  const bool feathered = !backend.AntialiasesTriangles();
  if (feathered) {
    sharedEdges.Clear(width, height);
    for (std::size_t i = 0; i < items.size(); ++i) {
      const Mesh& mesh = *items[i].object->GetComponent<MeshFilter>()->mesh;
      const Color color = items[i].object->GetComponent<MeshRenderer>()->DrawColor();
      if (color.a <= 0.0f) continue;
      Project(items[i], mesh, color);
      sharedEdges.Add(mesh, vertices, static_cast<int>(i), color.a >= 1.0f);
    }
  }
    for (std::size_t i = 0; i < items.size(); ++i) {
      const Item& item = items[i];
      const Mesh& mesh = *item.object->GetComponent<MeshFilter>()->mesh;
      const Color color = item.object->GetComponent<MeshRenderer>()->DrawColor();
      if (color.a <= 0.0f) continue;
      Project(item, mesh, color);
      lastTriangles += static_cast<int>(mesh.Triangles().size() / 3);
      indices.clear();
      const auto& tris = mesh.Triangles();
      const int vertexCount = static_cast<int>(vertices.size());
      for (int index : tris) {
        if (index < 0 || index >= vertexCount) continue;  // a broken mesh draws what it can
        indices.push_back(index);
      }
      indices.resize(indices.size() - indices.size() % 3);
      if (feathered) {
        feather.Append(mesh, std::span<const DrawVertex>(vertices.data(), vertices.size()), 0, vertices, indices,
                      &sharedEdges, static_cast<int>(i));
      }
      backend.DrawTriangles(vertices, indices);
  }
}

}  // namespace ovl
