#pragma once
// The one gameplay behaviour: it owns the board (ten ring slots reused in a cycle, the single
// moving arc, the fill pieces and the flying pieces), reads the finger, resolves each tap with
// the overlap test, steps the board inwards, and runs game over, the continue and the tutorial.

#include <glm/glm.hpp>

#include <array>
#include <map>
#include <memory>
#include <vector>

#include "core/ObjectPool.h"
#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/Mesh.h"
#include "geometry/BoardTweens.h"
#include "geometry/BuildFilledCircleMesh.h"
#include "geometry/ColorTheme.h"

namespace ovl {

class GameUI;
class RotatingCircle;
class MovingCircle;
class BuildCircleMesh;

class GameController : public Behaviour {
 public:
  // References filled in the scene.
  GameUI* uiGame = nullptr;
  Camera* mainCamera = nullptr;
  GameObject* circlesContainer = nullptr;
  std::shared_ptr<Material> circleMaterial;
  const Prefab* circleTemplate = nullptr;
  const Prefab* movingCircleTemplate = nullptr;
  GameObject* centerCircle = nullptr;
  ColorTheme colorTheme;

  static constexpr int NO_ARCS = 10;

  void Start() override;   // the set-up at start
  void Update() override;  // the per-frame input poll

  // Board and round set-up.
  float MaxRadiusIndex() const;
  void SetupCircles();
  void CreateCircle(int index);
  void EnableCircle(int index, float radius, float endAngle, float scale);
  void AddFirstArc();
  void ClearBoard();
  void RestartGame(bool startTutorial);
  void RestartGamePressed() { RestartGame(false); }

  // Taps and the ring advance.
  void OnFingerTap();
  void AddMovingArc();
  void MoveToNextDisk();
  void AnimateCurrentCircle();
  void PauseCircles();
  void ResumeCircles();
  void PauseCurrentMovingArc();
  void ResumeCurrentMovingArc();

  // The overlap test and the pieces it makes.
  void CheckMovingCollision(RotatingCircle& toArc, bool& changeCircle);
  MovingCircle& AddCutArc(GameObject& parent, float endAngle, float radius, float rotation, const Color& color,
                          bool isFly);

  // Game over and the continue.
  void GameOver();
  void ContinueAction(bool canContinue);
  void CheckRate();

  // Menu entry and the tutorial.
  void ShowMainMenu(bool animated);
  // From the game-over screen back to the main menu, for a program that cannot quit (a web
  // page): the round's tweens and flights stop, and the menu comes up over a fresh board.
  void BackToMainMenu();
  void MainMenuPlay();
  void PlayTutorialClicked();
  void StartTutorial();
  void StopTutorial();
  void UpdateUiFromColorTheme();
  void UpdateCurrentScoreText();

  // The board's tweens, started on this controller.
  Routine AnimateCircleScale(RotatingCircle& rotCircle, float targetScale, float speed, TweenAction endAction);
  Routine AnimateCircleAlpha(RotatingCircle& rotCircle, float speed);
  Routine AnimateCircleColor(RotatingCircle& rotCircle, float speed, const Color& endColor);
  Routine AnimateArcColor(MovingCircle& rotCircle, float speed, const Color& endColor);
  Routine AnimateArcAngle(BuildCircleMesh& circleMesh, float targetAngle, float speed, bool enableAtEnd);
  Routine AnimateArcRadius(MovingCircle& rotCircle, const Color& startColor, float targetRadius, float speed,
                           TweenAction endAction);
  void AnimateMovingArcAngle(BuildCircleMesh& circleMesh, float targetAngle, float speed, bool enableAtEnd);

  // Angle helpers of the overlap test.
  static float NormalizeTestAngle(float x);
  static float ShortestDifference(float a, float b);

  // Read access for the screens, the runner's state dump, the autoplayer and tests.
  const std::array<RotatingCircle*, NO_ARCS>& Circles() const { return m_Circles; }
  bool HasCircles() const { return circlesCreated; }
  RotatingCircle* CurrentCircle() const;
  MovingCircle* CurrentMovingCircleArc() const { return currentMovingCircleArc; }
  const std::vector<MovingCircle*>& CutEffects() const { return cutEffects; }
  const std::vector<MovingCircle*>& CutFlyEffects() const { return cutFlyEffects; }
  std::vector<MovingCircle*> PiecesOn(const RotatingCircle& ring) const;
  int CurrentParentIndex() const { return currentParentIndex; }
  bool HasCenter() const { return hasCenter; }
  float LastCircleAngle() const { return lastCircleAngle; }
  float PrevCircleRotAngleSpeed() const { return prevCircleRotAngleSpeed; }
  bool PrevCircleDirection() const { return prevCircleDirection; }
  int CurrentNoCircles() const { return currentNoCircles; }
  float CurrentCircleSpeed() const { return currentCircleSpeed; }
  float CurrentArcSpeed() const { return currentArcSpeed; }
  bool IsGameOver() const { return isGameOver; }
  bool HadGameOver() const { return hadGameOver; }
  bool IsAnimationRunning() const { return isAnimationRunning; }
  bool IsContinue() const { return isContinue; }
  bool IsTutorial() const { return isTutorial; }
  int NoTries() const { return noTries; }
  int NoRetries() const { return noRetries; }
  int NoCorrectTaps() const { return noCorrectTaps; }
  float StartArcWidth() const { return startArcWidth; }
  float CenterRadius() const { return centerRadius; }
  float ArcsSpacing() const { return arcsSpacing; }
  float StartArcAngle() const { return startArcAngle; }

  // For tests that set up a board position directly.
  void SetCurrentParentIndex(int value) { currentParentIndex = value; }
  void SetCurrentCircleSpeed(float value) { currentCircleSpeed = value; }
  void SetCurrentArcSpeed(float value) { currentArcSpeed = value; }
  void SetLastCircleAngle(float value) { lastCircleAngle = value; }
  void SetNoCorrectTaps(int value) { noCorrectTaps = value; }
  void SetIsTutorial(bool value) { isTutorial = value; }
  void SetNoRetries(int value) { noRetries = value; }

 private:
  Routine TutorialRoutine();
  void StartFlight(MovingCircle& piece);
  void ReturnToPool(MovingCircle& piece);
  void ReturnPiecesOn(const RotatingCircle& ring);

  // Geometry, fixed at start.
  float startArcWidth = 0.0f;
  float centerRadius = 0.0f;
  BuildFilledCircleMesh* centerFilledCircleMesh = nullptr;
  float arcsSpacing = 2.2f;

  // Board state.
  std::array<RotatingCircle*, NO_ARCS> m_Circles{};
  bool circlesCreated = false;
  int currentParentIndex = 0;
  bool hasCenter = false;
  MovingCircle* currentMovingCircleArc = nullptr;
  std::vector<MovingCircle*> cutEffects;
  std::vector<MovingCircle*> cutFlyEffects;
  float lastCircleAngle = 0.0f;
  float prevCircleRotAngleSpeed = 0.0f;
  bool prevCircleDirection = false;
  int currentNoCircles = 0;

  // Round flags and counters.
  bool isGameOver = false;
  bool hadGameOver = false;
  bool isAnimationRunning = false;
  bool isContinue = false;
  bool isTutorial = false;
  int noTries = 0;
  int noRetries = 0;
  int noCorrectTaps = 0;
  RoutineHandle tutorialRoutine;
  std::map<MovingCircle*, RoutineHandle> flightRoutines;  // each flying piece's flight

  // Speed and size constants.
  const float startCircleSpeed = 80.0f;
  const float maxCircleSpeed = 90.0f;
  const glm::vec2 circleClampSpeed{90.0f, 100.0f};
  const float minCircleAccel = 0.1f;
  const float maxCircleAccel = 0.5f;
  const float startArcSpeed = 66.0f;
  const float maxArcSpeed = 80.0f;
  const glm::vec2 arcClampSpeed{80.0f, 90.0f};
  const float minArcAccel = 0.1f;
  const float maxArcAccel = 0.5f;
  float currentCircleSpeed = 0.0f;
  float currentArcSpeed = 0.0f;
  const float startArcAngle = 280.0f;
  const float growAmount = 12.0f;
};

}  // namespace ovl
