#pragma once
// The arc that the player drops, and every cut piece: a ring sector from 0 to its mesh's
// endAngle that turns about the centre at its own speed (pieces never turn by themselves).

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Mesh.h"
#include "geometry/BuildCircleMesh.h"

namespace ovl {

class MovingCircle : public Behaviour {
 public:
  void Awake() override;
  void Update() override;

  BuildCircleMesh& CircleMesh() const { return *circleMesh; }
  MeshRenderer* CircleMeshRenderer() const { return meshRenderer; }
  void SetCircleMeshRenderer(MeshRenderer* value) { meshRenderer = value; }
  float M_Angle() const { return m_Angle; }
  void SetM_Angle(float value) { m_Angle = value; }
  bool M_Direction() const { return m_LeftTurn; }
  void SetM_Direction(bool value) { m_LeftTurn = value; }
  bool CanRotate() const { return canRotate; }
  void SetCanRotate(bool value) { canRotate = value; }
  const Color& StdColor() const { return stdColor; }
  void SetStdColor(const Color& value);

  void Rotate();

 private:
  BuildCircleMesh* circleMesh = nullptr;
  MeshRenderer* meshRenderer = nullptr;
  float m_Angle = 0.0f;
  bool m_LeftTurn = false;
  bool canRotate = false;
  Color stdColor = Color::White();
};

}  // namespace ovl
