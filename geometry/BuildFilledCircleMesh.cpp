/*
 * Builds the disc in the local plane and pushes it into one Mesh shared with the object's
 * MeshFilter. Awake and Update both end in RecalculateMesh, which fills the member arrays, then
 * uploads them. The saved radius and element count are what Update compares to decide on a
 * rebuild, so a change to the uvs or generateNormals alone waits for the next one.
 */
#include "geometry/BuildFilledCircleMesh.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "geometry/BuildCircleMesh.h"

namespace ovl {

void BuildFilledCircleMesh::Awake() {
  if (!createNewMeshOnCreate) return;
  // Both references go, since RecalculateMesh would otherwise take up the holder's old mesh again
  // instead of making a new one.
  if (auto* holder = Owner().GetComponent<MeshFilter>()) holder->mesh.reset();
  mesh.reset();
  RecalculateMesh();
}

void BuildFilledCircleMesh::Update() {
  // Re-simulating a replay: only the rules run, and no mesh is looked at.
  if (Engine::Current().app.rulesOnly) return;
  // The mesh test covers createNewMeshOnCreate being false: Awake then builds nothing and the
  // first Update does.
  if (radius != savedRadius || elements != savedElements || !mesh) RecalculateMesh();
}

void BuildFilledCircleMesh::RecalculateMesh() {
  if (busy) return;
  busy = true;
  // Recorded before the correction below, so a bad count rebuilds once more on the next frame.
  savedRadius = radius;
  savedElements = elements;
  if (elements <= 2) {
    Log::Warning("Number of elements can't be < 3", &Owner());
    elements = 3;
  }
  const auto e = static_cast<std::size_t>(elements);
  // The centre plus one rim point per element; the seam point is shared, not doubled.
  allVertices = std::vector<glm::vec3>(e + 1);
  allUVs = std::vector<glm::vec2>(e + 1);
  allTriangles = std::vector<int>(3 * e);
  allNormals = generateNormals ? std::vector<glm::vec3>(e + 1) : std::vector<glm::vec3>();

  auto* holder = Owner().GetComponent<MeshFilter>();
  if (holder == nullptr) holder = &Owner().AddComponent<MeshFilter>();
  if (Owner().GetComponent<MeshRenderer>() == nullptr) Owner().AddComponent<MeshRenderer>();
  // An existing mesh is cleared and refilled, so other holders of the pointer see the new shape.
  if (!mesh) {
    mesh = holder->mesh;
    if (!mesh) {
      mesh = std::make_shared<Mesh>("Filled Circle Mesh for " + Owner().Name());
      holder->mesh = mesh;
    }
  }
  mesh->Clear();

  allVertices[0] = {0, 0, 0};
  if (generateNormals) allNormals[0] = {0, 0, 1};
  allUVs[0] = uv1;
  const float step = 360.0f / static_cast<float>(elements);
  float a = 0.0f;
  for (int i = 1; i <= elements; ++i) {
    allVertices[i] = PointOnCircle(a, radius);
    if (generateNormals) allNormals[i] = {0, 0, 1};
    allUVs[i] = uv2;
    const int t = 3 * (i - 1);
    allTriangles[t] = 0;
    allTriangles[t + 1] = i;
    // The last triangle closes on rim point 1. With 4 elements the fan is 0-1-2, 0-2-3, 0-3-4,
    // 0-4-1.
    allTriangles[t + 2] = i == elements ? 1 : i + 1;
    a += step;
  }
  mesh->SetVertices(allVertices);
  mesh->SetUVs(allUVs);
  mesh->SetTriangles(allTriangles);
  if (generateNormals) mesh->SetNormals(allNormals);
  mesh->SetBounds({{0, 0, 0}, {2 * radius, 0.1f, 2 * radius}});
  ++rebuilds;
  busy = false;
}

}  // namespace ovl
