#include "geometry/BuildCircleMesh.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/MathUtil.h"
#include "engine/Time.h"

namespace ovl {

glm::vec3 PointOnCircle(float angleDegrees, float radius) {
  const float a = angleDegrees * DEG_TO_RAD;
  return {radius * std::sin(a), radius * std::cos(a), 0.0f};
}

void BuildCircleMesh::Awake() {
  if (!createNewMeshOnCreate) return;
  if (auto* holder = Owner().GetComponent<MeshFilter>()) holder->mesh.reset();
  mesh.reset();
  RecalculateMesh(uv1, uv2, false);
}

void BuildCircleMesh::Update() {
  // Re-simulating a replay: only the rules run, and no mesh is looked at.
  if (Engine::Current().app.rulesOnly) return;
  // Exact comparisons on purpose: any write from gameplay counts as a change.
  const bool unchanged = startAngle == internalStartAngle && elements == savedElements &&
                         endAngle == internalEndAngle && innerSinTime <= 0.0f && outerSinTime <= 0.0f &&
                         innerRadius == savedInnerRadius && circleWidth == savedCircleWidth;
  if (unchanged && mesh) return;
  RecalculateMesh(uv1, uv2, !mesh);
}

void BuildCircleMesh::RecalculateMesh(glm::vec2 uvOne, glm::vec2 uvTwo, bool forceRefresh) {
  if (busy) return;
  busy = true;

  internalStartAngle = startAngle < 0.0f ? 0.0f : startAngle;
  internalEndAngle = endAngle > 360.0f ? 360.0f : endAngle;
  fullCircle = internalStartAngle <= 0.0f && internalEndAngle >= 360.0f;
  const float step = 360.0f / static_cast<float>(elements);

  // Stations come from repeated single-precision addition from 0, never k * step, so a sector
  // and its drawing agree on which stations are inside.
  count = 0;
  float a = 0.0f;
  for (int k = 0; k < elements; ++k) {
    if (internalStartAngle <= a && a <= internalEndAngle) ++count;
    a += step;
  }

  auto* renderer = Owner().GetComponent<MeshRenderer>();
  if (count < 2) {
    if (renderer != nullptr) renderer->enabled = false;
    busy = false;
    return;
  }
  if (renderer != nullptr) renderer->enabled = true;

  // Only the number of stations is compared, not the angles themselves.
  if (!forceRefresh && count == savedCount && fullCircle == savedFullCircle && innerSinTime == 0.0f &&
      outerSinTime == 0.0f && innerRadius == savedInnerRadius && circleWidth == savedCircleWidth) {
    busy = false;
    return;
  }

  savedCount = count;
  savedFullCircle = fullCircle;
  savedInnerRadius = innerRadius;
  savedCircleWidth = circleWidth;
  savedElements = elements;

  const bool caps = addCaps && !fullCircle;
  const int m = caps ? count + 2 : count;
  allVertices = std::vector<glm::vec3>(static_cast<std::size_t>(2 * m));
  allNormals = generateNormals ? std::vector<glm::vec3>(static_cast<std::size_t>(2 * m)) : std::vector<glm::vec3>();
  allUVs = std::vector<glm::vec2>(static_cast<std::size_t>(2 * m));
  allTriangles = std::vector<int>(static_cast<std::size_t>(fullCircle ? 6 * m : 6 * m - 6));

  auto* holder = Owner().GetComponent<MeshFilter>();
  if (holder == nullptr) holder = &Owner().AddComponent<MeshFilter>();
  if (renderer == nullptr) renderer = &Owner().AddComponent<MeshRenderer>();

  if (!mesh) {
    mesh = holder->mesh;
    if (!mesh) {
      mesh = std::make_shared<Mesh>("Circle Mesh for " + Owner().Name());
      holder->mesh = mesh;
    }
  }
  mesh->Clear();

  a = 0.0f;
  if (internalStartAngle > 0.0f) {
    while (a < internalStartAngle) a += step;
  }

  const float t = static_cast<float>(Time::Now());
  const float rIn = innerSinTime == 0.0f ? innerRadius : innerRadius + innerRadius * 0.4f * std::sin(t * innerSinTime);
  const float rOut = outerSinTime == 0.0f ? innerRadius + circleWidth
                                          : innerRadius + circleWidth + circleWidth * 0.4f * std::sin(t * outerSinTime);

  for (int i = 0; i < count; ++i) {
    const int j = 2 * i;
    allVertices[j] = PointOnCircle(a, rIn);
    allVertices[j + 1] = PointOnCircle(a, rOut);
    if (generateNormals) {
      allNormals[j] = {0, 0, 1};
      allNormals[j + 1] = {0, 0, 1};
    }
    allUVs[j] = uvOne;
    allUVs[j + 1] = uvTwo;
    const int q = 6 * i;
    if (i == count - 1) {
      if (fullCircle) {
        // The closing quad joins the last station back to the first.
        allTriangles[q] = j;
        allTriangles[q + 1] = j + 1;
        allTriangles[q + 2] = 1;
        allTriangles[q + 3] = j;
        allTriangles[q + 4] = 1;
        allTriangles[q + 5] = 0;
      }
      break;
    }
    allTriangles[q] = j;
    allTriangles[q + 1] = j + 1;
    allTriangles[q + 2] = j + 3;
    allTriangles[q + 3] = j;
    allTriangles[q + 4] = j + 3;
    allTriangles[q + 5] = j + 2;
    a += step;
  }

  if (caps) {
    const int n = count;
    // 2 degrees for a hairline ring, growing to 30 once the width reaches the inner radius.
    const float ratio = innerRadius == 0.0f ? 1.0f : circleWidth / innerRadius;
    const float capAngle = 2.0f + 28.0f * Clamp01(ratio);
    const glm::vec2 uvShift{1.0f, 0.0f};
    allVertices[2 * n] = PointOnCircle(internalStartAngle - capAngle, rIn);
    allVertices[2 * n + 1] = PointOnCircle(internalStartAngle - capAngle, rOut);
    allVertices[2 * n + 2] = PointOnCircle(internalEndAngle + capAngle, rIn);
    allVertices[2 * n + 3] = PointOnCircle(internalEndAngle + capAngle, rOut);
    for (int v = 2 * n; v < 2 * n + 4; v += 2) {
      allUVs[v] = uvOne + uvShift;
      allUVs[v + 1] = uvTwo + uvShift;
    }
    allTriangles[6 * n] = 2 * n;
    allTriangles[6 * n + 1] = 2 * n + 1;
    allTriangles[6 * n + 2] = 0;
    allTriangles[6 * n + 3] = 2 * n + 1;
    allTriangles[6 * n + 4] = 1;
    allTriangles[6 * n + 5] = 0;
    allTriangles[6 * n - 6] = 2 * n - 2;
    allTriangles[6 * n - 5] = 2 * n - 1;
    allTriangles[6 * n - 4] = 2 * n + 3;
    allTriangles[6 * n - 3] = 2 * n - 2;
    allTriangles[6 * n - 2] = 2 * n + 3;
    allTriangles[6 * n - 1] = 2 * n + 2;
    if (generateNormals) {
      for (int v = 2 * n; v < 2 * n + 4; ++v) allNormals[v] = {0, 0, 1};
    }
  }

  mesh->SetVertices(allVertices);
  mesh->SetUVs(allUVs);
  mesh->SetTriangles(allTriangles);
  if (generateNormals) mesh->SetNormals(allNormals);
  const float r = innerRadius + circleWidth;
  mesh->SetBounds({{0, 0, 0}, {2 * r, 0.1f, 2 * r}});
  ++rebuilds;
  busy = false;
}

void BuildCircleMesh::ForceRefreshMesh() { StartRoutine(ForceRefreshMeshNow()); }

Routine BuildCircleMesh::ForceRefreshMeshNow() {
  while (busy) co_await WaitNextFrame();
  RecalculateMesh(uv1, uv2, true);
}

}  // namespace ovl
