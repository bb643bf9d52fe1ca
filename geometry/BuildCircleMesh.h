#pragma once
// A flat ring sector built at run time: the part of an annulus between a start and an end
// angle, drawn on a fixed grid of angle stations (k * 360 / elements), so it grows and shrinks
// in whole station steps; with trueEnds, a sector that is not a full circle ends exactly at its
// two angles instead, on the stations between them. Angle 0 is local +y (12 o'clock) and angles
// grow clockwise.
// Gameplay only writes the public fields; the per-frame step rebuilds when they changed.

#include <glm/glm.hpp>

#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/Mesh.h"

namespace ovl {

class BuildCircleMesh : public MeshBuilder {
 public:
  int elements = 60;
  float startAngle = 0.0f;
  float endAngle = 360.0f;
  float innerRadius = 50.0f;
  float circleWidth = 10.0f;
  bool addCaps = false;
  glm::vec2 uv1{0.0f, 0.0f};
  glm::vec2 uv2{0.0f, 1.0f};
  std::shared_ptr<Mesh> mesh;
  bool createNewMeshOnCreate = true;
  // The mesh is built on the first frame that updates or draws the object, not when it is made;
  // its storage is taken when it is made all the same, so the building allocates nothing.
  bool buildWhenFirstUsed = false;
  bool generateNormals = true;
  bool fullCircle = true;  // output of every rebuild
  int count = 0;           // output: stations inside the sector (with trueEnds: and its two ends)
  // Draw a partial sector from exactly its start angle to exactly its end angle: the first and
  // last edge at the angles themselves, the stations strictly between them in between. Any
  // sector wider than nothing shows, and a change of either angle rebuilds it.
  bool trueEnds = false;
  float innerSinTime = 0.0f;  // breathing of the inner edge, radians per second; 0 is off
  float outerSinTime = 0.0f;

  void Awake() override;   // the creation step
  void Update() override;  // the per-frame step
  void BuildWaitingMesh() override;
  bool MeshWaits() const { return waiting; }

  void RecalculateMesh(glm::vec2 uvOne, glm::vec2 uvTwo, bool forceRefresh);
  void RecalculateMesh() { RecalculateMesh(uv1, uv2, false); }
  void ForceRefreshMesh();
  Routine ForceRefreshMeshNow();

  // Read-only views for tests and tools.
  const std::vector<glm::vec3>& AllVertices() const { return allVertices; }
  const std::vector<glm::vec2>& AllUVs() const { return allUVs; }
  const std::vector<int>& AllTriangles() const { return allTriangles; }
  const std::vector<glm::vec3>& AllNormals() const { return allNormals; }
  int RebuildCount() const { return rebuilds; }

 private:
  // The steps of a rebuild, in order.
  void ClampAngles();                       // the angles drawn, and whether it is a full circle
  int CountStations(bool ends) const;       // the points along the sector
  bool SameShapeAsLastRebuild(bool ends) const;
  void RememberShape();
  void ReserveStorage();                    // buffers and mesh, before the first rebuild
  void ReserveBuffers();                    // room for the largest sector, taken once
  void SizeBuffers(int points);             // reuses the buffers' storage
  Mesh& MeshToFill(MeshRenderer* renderer);  // the mesh, made on the first rebuild
  void FillStations(glm::vec2 uvOne, glm::vec2 uvTwo, bool ends);
  void FillCaps(glm::vec2 uvOne, glm::vec2 uvTwo);
  void FillOutline(bool caps);
  void Upload();
  float StationStep() const;
  std::size_t MostPoints() const;  // the points of the largest sector on this many stations
  float InnerEdge() const;  // the edges' radii now, with their breathing
  float OuterEdge() const;

  int savedElements = 0;
  float internalStartAngle = -1.0f;
  float internalEndAngle = -1.0f;
  float savedInnerRadius = 50.0f;
  float savedCircleWidth = 10.0f;
  float savedStartAngle = -1.0f;  // the clamped angles of the last rebuild, for trueEnds
  float savedEndAngle = -1.0f;
  std::vector<glm::vec3> allVertices;
  std::vector<glm::vec2> allUVs;
  std::vector<int> allTriangles;
  std::vector<glm::vec3> allNormals;
  std::vector<int> allContours;  // the outline handed to the mesh beside its triangles
  bool savedFullCircle = false;
  int savedCount = -1;
  bool busy = false;
  bool waiting = false;  // made with buildWhenFirstUsed and not built yet
  int rebuilds = 0;  // full rebuilds so far
};

// The point at angle (degrees, clockwise from +y) and radius in the local plane.
glm::vec3 PointOnCircle(float angleDegrees, float radius);

}  // namespace ovl
