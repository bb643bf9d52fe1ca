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
  if (buildWhenFirstUsed) {
    ReserveStorage();
    waiting = true;
    return;
  }
  RecalculateMesh(uv1, uv2, false);
}

void BuildCircleMesh::Update() {
  // Re-simulating a replay: only the rules run, and no mesh is looked at.
  if (Engine::Current().app.rulesOnly) return;
  // Exact comparisons on purpose: any write from gameplay counts as a change.
  const bool unchanged = startAngle == internalStartAngle && elements == savedElements &&
                         endAngle == internalEndAngle && innerSinTime <= 0.0f && outerSinTime <= 0.0f &&
                         innerRadius == savedInnerRadius && circleWidth == savedCircleWidth;
  if (unchanged && mesh && !waiting) return;
  RecalculateMesh(uv1, uv2, !mesh || waiting);
}

void BuildCircleMesh::BuildWaitingMesh() {
  if (waiting && !Engine::Current().app.rulesOnly) RecalculateMesh(uv1, uv2, true);
}

void BuildCircleMesh::ReserveStorage() {
  ReserveBuffers();
  MeshToFill(Owner().GetComponent<MeshRenderer>());
}

void BuildCircleMesh::ReserveBuffers() {
  // The buffers keep their storage from one rebuild to the next, and take room for the largest
  // sector of their station count at once: a sector that grows and shrinks as it animates, or a
  // pooled copy that comes back as a larger piece, allocates nothing.
  const std::size_t most = MostPoints();
  allVertices.reserve(2 * most);
  if (generateNormals) allNormals.reserve(2 * most);
  allUVs.reserve(2 * most);
  allTriangles.reserve(6 * most);
  allContours.reserve(2 * most + 2);
}

namespace {
// Holds a flag up for as long as it lives, so every way out of a rebuild lowers it again.
class RaisedFlag {
 public:
  explicit RaisedFlag(bool& flag) : flag(flag) { flag = true; }
  ~RaisedFlag() { flag = false; }
  RaisedFlag(const RaisedFlag&) = delete;
  RaisedFlag& operator=(const RaisedFlag&) = delete;

 private:
  bool& flag;
};
}  // namespace

void BuildCircleMesh::RecalculateMesh(glm::vec2 uvOne, glm::vec2 uvTwo, bool forceRefresh) {
  if (busy) return;
  const RaisedFlag rebuilding(busy);

  ClampAngles();
  const bool ends = trueEnds && !fullCircle;
  count = CountStations(ends);

  auto* renderer = Owner().GetComponent<MeshRenderer>();
  waiting = false;
  if (count < 2) {
    if (renderer != nullptr) renderer->enabled = false;
    return;
  }
  if (renderer != nullptr) renderer->enabled = true;
  if (!forceRefresh && SameShapeAsLastRebuild(ends)) return;
  RememberShape();

  const bool caps = addCaps && !fullCircle;
  SizeBuffers(caps ? count + 2 : count);
  MeshToFill(renderer).Clear();
  FillStations(uvOne, uvTwo, ends);
  if (caps) FillCaps(uvOne, uvTwo);
  FillOutline(caps);
  Upload();
  ++rebuilds;
}

void BuildCircleMesh::ClampAngles() {
  internalStartAngle = startAngle < 0.0f ? 0.0f : startAngle;
  internalEndAngle = endAngle > 360.0f ? 360.0f : endAngle;
  fullCircle = internalStartAngle <= 0.0f && internalEndAngle >= 360.0f;
}

float BuildCircleMesh::StationStep() const { return 360.0f / static_cast<float>(elements); }

int BuildCircleMesh::CountStations(bool ends) const {
  // Stations come from repeated single-precision addition from 0, never k * step, so a sector
  // and its drawing agree on which stations are inside.
  // With true ends, a partial sector's first and last points are its own angles and only the
  // stations strictly between them are counted besides.
  const float step = StationStep();
  int inside = 0;
  float a = 0.0f;
  for (int k = 0; k < elements; ++k) {
    if (ends ? internalStartAngle < a && a < internalEndAngle : internalStartAngle <= a && a <= internalEndAngle) {
      ++inside;
    }
    a += step;
  }
  if (ends) return elements > 0 && internalStartAngle < internalEndAngle ? inside + 2 : 0;
  return inside;
}

bool BuildCircleMesh::SameShapeAsLastRebuild(bool ends) const {
  // Only the number of stations is compared, not the angles themselves.
  const bool sameEnds = !ends || (internalStartAngle == savedStartAngle && internalEndAngle == savedEndAngle);
  return count == savedCount && fullCircle == savedFullCircle && innerSinTime == 0.0f && outerSinTime == 0.0f &&
         innerRadius == savedInnerRadius && circleWidth == savedCircleWidth && sameEnds;
}

void BuildCircleMesh::RememberShape() {
  savedCount = count;
  savedFullCircle = fullCircle;
  savedInnerRadius = innerRadius;
  savedCircleWidth = circleWidth;
  savedElements = elements;
  savedStartAngle = internalStartAngle;
  savedEndAngle = internalEndAngle;
}

std::size_t BuildCircleMesh::MostPoints() const {
  // Every station, the two true ends and the two caps.
  return static_cast<std::size_t>(std::max(elements, 0) + 4);
}

void BuildCircleMesh::SizeBuffers(int points) {
  ReserveBuffers();
  const auto n = static_cast<std::size_t>(2 * points);
  allVertices.assign(n, glm::vec3(0.0f));
  if (generateNormals) {
    allNormals.assign(n, glm::vec3(0.0f));
  } else {
    allNormals.clear();
  }
  allUVs.assign(n, glm::vec2(0.0f));
  allTriangles.assign(static_cast<std::size_t>(fullCircle ? 6 * points : 6 * points - 6), 0);
}

Mesh& BuildCircleMesh::MeshToFill(MeshRenderer* renderer) {
  auto* holder = Owner().GetComponent<MeshFilter>();
  if (holder == nullptr) holder = &Owner().AddComponent<MeshFilter>();
  if (renderer == nullptr) Owner().AddComponent<MeshRenderer>();
  if (!mesh) {
    mesh = holder->mesh;
    if (!mesh) {
      mesh = std::make_shared<Mesh>("Circle Mesh for " + Owner().Name());
      holder->mesh = mesh;
      // The mesh, too, takes room for the largest sector once: it keeps its storage when cleared.
      const std::size_t most = MostPoints();
      mesh->Reserve(2 * most, 6 * most, 2 * most + 2, generateNormals);
    }
  }
  return *mesh;
}

void BuildCircleMesh::FillStations(glm::vec2 uvOne, glm::vec2 uvTwo, bool ends) {
  const float step = StationStep();
  float a = 0.0f;
  if (ends) {
    while (a <= internalStartAngle) a += step;  // the first station strictly inside
  } else if (internalStartAngle > 0.0f) {
    while (a < internalStartAngle) a += step;
  }

  const float rIn = InnerEdge();
  const float rOut = OuterEdge();
  for (int i = 0; i < count; ++i) {
    const int j = 2 * i;
    // With true ends the first and last points are the angles themselves, not stations.
    const float at = !ends ? a : i == 0 ? internalStartAngle : i == count - 1 ? internalEndAngle : a;
    allVertices[j] = PointOnCircle(at, rIn);
    allVertices[j + 1] = PointOnCircle(at, rOut);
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
    if (!ends || i > 0) a += step;  // the start point is no station: the first one is still ahead
  }
}

float BuildCircleMesh::InnerEdge() const {
  const float t = static_cast<float>(Time::Now());
  return innerSinTime == 0.0f ? innerRadius : innerRadius + innerRadius * 0.4f * std::sin(t * innerSinTime);
}

float BuildCircleMesh::OuterEdge() const {
  const float t = static_cast<float>(Time::Now());
  return outerSinTime == 0.0f ? innerRadius + circleWidth
                              : innerRadius + circleWidth + circleWidth * 0.4f * std::sin(t * outerSinTime);
}

void BuildCircleMesh::FillCaps(glm::vec2 uvOne, glm::vec2 uvTwo) {
  const int n = count;
  const float rIn = InnerEdge();
  const float rOut = OuterEdge();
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

void BuildCircleMesh::FillOutline(bool caps) {
  // The outline: a full ring is its outer edge one way and its inner edge back (the hole); a
  // sector runs along its outer edge (from the start cap), over its end, back along its inner
  // edge and over its start. Its storage, too, is kept from one rebuild to the next.
  const int n = count;
  allContours.clear();  // its room was taken with the other buffers'
  if (caps) allContours.push_back(2 * n + 1);
  for (int i = 0; i < n; ++i) allContours.push_back(2 * i + 1);
  if (fullCircle) allContours.push_back(Mesh::CONTOUR_END);
  if (caps) allContours.insert(allContours.end(), {2 * n + 3, 2 * n + 2});
  for (int i = n - 1; i >= 0; --i) allContours.push_back(2 * i);
  if (caps) allContours.push_back(2 * n);
  allContours.push_back(Mesh::CONTOUR_END);
}

void BuildCircleMesh::Upload() {
  mesh->SetVertices(allVertices);
  mesh->SetUVs(allUVs);
  mesh->SetTriangles(allTriangles);
  if (generateNormals) mesh->SetNormals(allNormals);
  mesh->SetContours(allContours);
  const float r = innerRadius + circleWidth;
  mesh->SetBounds({{0, 0, 0}, {2 * r, 0.1f, 2 * r}});
}

void BuildCircleMesh::ForceRefreshMesh() { StartRoutine(ForceRefreshMeshNow()); }

Routine BuildCircleMesh::ForceRefreshMeshNow() {
  while (busy) co_await WaitNextFrame();
  RecalculateMesh(uv1, uv2, true);
}

}  // namespace ovl
