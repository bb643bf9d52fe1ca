#pragma once
// One ring of the board: a ring sector whose solid part runs from 0 to its mesh's endAngle,
// leaving a gap from endAngle to 360. It turns about the centre at its own speed and direction.
//
// Angles: a sector mesh lays 0 at 12 o'clock and grows clockwise, a rotation turns an object
// counter-clockwise, so an object with rotation p and sector 0..E covers the screen angles
// p - E to p. A ring with rotation p has its gap between p and p + (360 - E).

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Mesh.h"
#include "geometry/BuildCircleMesh.h"

namespace ovl {

class GameController;

class RotatingCircle : public Behaviour {
 public:
  void Awake() override;   // takes the ring's colour from its material
  void Update() override;  // turns when canRotate

  BuildCircleMesh& CircleMesh() const { return *circleMesh; }
  MeshRenderer* CircleMeshRenderer() const { return meshRenderer; }
  void SetCircleMeshRenderer(MeshRenderer* value) { meshRenderer = value; }
  GameController* MGameController() const { return mgameController; }
  void SetMGameController(GameController* value) { mgameController = value; }

  float M_Angle() const { return m_Angle; }
  void SetM_Angle(float value) { m_Angle = value; }
  bool M_Direction() const { return m_LeftTurn; }
  void SetM_Direction(bool value) { m_LeftTurn = value; }
  bool CanRotate() const { return canRotate; }
  void SetCanRotate(bool value) { canRotate = value; }
  const Color& StdColor() const { return stdColor; }
  void SetStdColor(const Color& value);
  float Start_Angle() const { return m_StartAngle; }
  void SetStart_Angle(float value);

  int PosIndex() const { return posIndex; }
  void SetPosIndex(int value) { posIndex = value; }
  int ColorIndex() const { return colorIndex; }
  void SetColorIndex(int value) { colorIndex = value; }
  int PrevColorIndex() const { return prevColorIndex; }
  void SetPrevColorIndex(int value) { prevColorIndex = value; }
  int ColorInterpIndex() const { return colorInterpIndex; }
  void SetColorInterpIndex(int value) { colorInterpIndex = value; }

  bool IsOscilatingSpace() const { return isOscilatingSpace; }
  float SpaceOscilationSpeed() const { return spaceOscilationSpeed; }
  void SetSpaceOscilationSpeed(float value) { spaceOscilationSpeed = value; }

  // One frame's turn, whatever canRotate says (the tutorial turns the board itself).
  void Rotate();
  void OscilateSpace(float finalAngle);
  void StopOscilationSpace() { isOscilatingSpace = false; }

 private:
  Routine OscilateSpaceRoutine();

  BuildCircleMesh* circleMesh = nullptr;
  MeshRenderer* meshRenderer = nullptr;
  float m_Angle = 0.0f;
  bool m_LeftTurn = false;
  float m_StartAngle = 0.0f;
  bool canRotate = false;
  GameController* mgameController = nullptr;
  Color stdColor;
  int posIndex = 0;
  int colorIndex = 0;
  int prevColorIndex = 0;
  int colorInterpIndex = 0;
  bool isOscilatingSpace = false;
  float spaceFinalAngle = 0.0f;
  float spaceOscilationSpeed = 0.0f;
};

}  // namespace ovl
