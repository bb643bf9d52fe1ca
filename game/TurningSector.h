#pragma once
// What a ring and the arc (and every cut piece) have in common: a ring-sector mesh of their own,
// tinted through their own material, turning about the board's centre at their own speed.
// A positive turn is counter-clockwise on screen.

#include <cstdint>

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Mesh.h"
#include "geometry/BuildCircleMesh.h"

namespace ovl {

class TurningSector : public Behaviour {
 public:
  void Awake() override;   // finds the sector mesh and the renderer on its object
  void Update() override;  // turns when canRotate, from the frame after the one it came on in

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
  // Stores the colour and gives it to "_Color" of the object's own material.
  void SetStdColor(const Color& value);

  // One frame's turn, whatever canRotate says (the tutorial turns the board itself).
  void Rotate();
  // Called as the controller brings a ring (back) on in the middle of a frame: it first turns in
  // the next frame, whether or not its copy was on before or has ever run (one that has not yet
  // starts only then), so a round plays out the same whatever the pool's copies did before it.
  void HoldTurnThisFrame();

 protected:
  BuildCircleMesh* circleMesh = nullptr;
  MeshRenderer* meshRenderer = nullptr;
  float m_Angle = 0.0f;     // degrees per second
  bool m_LeftTurn = false;  // true: counter-clockwise
  bool canRotate = false;
  Color stdColor = Color::White();

 private:
  bool holdTurn = false;
  std::uint64_t heldFrame = 0;
};

}  // namespace ovl
