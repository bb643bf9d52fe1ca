#pragma once
// The controller's inner steps, for tests that set up or resolve a board position directly
// instead of playing their way to it.

#include "game/GameController.h"

namespace ovl::test {

class GameControllerTestAccess {
 public:
  explicit GameControllerTestAccess(GameController& controller) : c(controller) {}

  void EnableCircle(int index, float radius, float endAngle, float scale) {
    c.EnableCircle(index, radius, endAngle, scale);
  }
  void ClearBoard() { c.ClearBoard(); }
  void RestartGame(bool startTutorial) { c.RestartGame(startTutorial); }
  void OnFingerTap() { c.OnFingerTap(); }
  void CheckMovingCollision(RotatingCircle& toArc, bool& changeCircle) { c.CheckMovingCollision(toArc, changeCircle); }
  void CheckRate() { c.CheckRate(); }

  void SetCurrentCircleSpeed(float value) { c.currentCircleSpeed = value; }
  void SetCurrentArcSpeed(float value) { c.currentArcSpeed = value; }
  void SetNoRetries(int value) { c.noRetries = value; }

 private:
  GameController& c;
};

}  // namespace ovl::test
