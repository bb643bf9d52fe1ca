#pragma once
// One ring of the board: a ring sector whose solid part runs from 0 to its mesh's endAngle,
// leaving a gap from endAngle to 360. It turns about the centre at its own speed and direction.
//
// Angles: a sector mesh lays 0 at 12 o'clock and grows clockwise, a rotation turns an object
// counter-clockwise, so an object with rotation p and sector 0..E covers the screen angles
// p - E to p. A ring with rotation p has its gap between p and p + (360 - E).

#include "game/TurningSector.h"

namespace ovl {

class GameController;

class RotatingCircle : public TurningSector {
 public:
  void Awake() override;  // also takes the ring's colour from its material

  GameController* MGameController() const { return mgameController; }
  void SetMGameController(GameController* value) { mgameController = value; }
  float Start_Angle() const { return m_StartAngle; }
  // Turns the ring to exactly this angle, whatever it had.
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

  void OscilateSpace(float finalAngle);
  void StopOscilationSpace() { isOscilatingSpace = false; }

 private:
  Routine OscilateSpaceRoutine();

  float m_StartAngle = 0.0f;
  GameController* mgameController = nullptr;
  int posIndex = 0;
  int colorIndex = 0;
  int prevColorIndex = 0;
  int colorInterpIndex = 0;
  bool isOscilatingSpace = false;
  float spaceFinalAngle = 0.0f;
  float spaceOscilationSpeed = 0.0f;
};

}  // namespace ovl
