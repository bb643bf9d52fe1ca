#pragma once
// The one gameplay behaviour: it owns the board (ten ring slots reused in a cycle, the single
// moving arc, the fill pieces and the flying pieces), reads the finger, resolves each tap with
// the overlap test, steps the board inwards, and runs game over, the continue and the tutorial.
//
// Its terse names:
//   m_Circles               the ten ring slots; a new ring comes in at the outer slot, 9
//   currentParentIndex      the slot of the ring the arc is dropped into next (it rides that ring)
//   M_Angle, M_Direction    a ring's or the arc's turning speed in degrees a second, and whether
//                           it turns counter-clockwise
//   lastCircleAngle         the solid angle the next ring gets: 360 minus what is left of the
//                           arc, so its gap fits the arc; -1 until the first drop (a 280 ring)
//   prevCircleRotAngleSpeed the newest ring's speed; the arc turns at it plus currentArcSpeed
//   prevCircleDirection     the newest ring's direction; the arc always turns the other way
//   currentNoCircles        rings enabled this round
//   hasCenter               the slots have gone round once: each step returns the innermost
//                           ring's fill pieces to the pool
//   cutEffects              the fill pieces that rest on rings, in the gaps they closed
//   cutFlyEffects           the pieces flying off: cut overhangs and the copy of a missed arc
//   noCorrectTaps           clean drops in a row towards the next growth of the arc (every third)
//   noTries                 continues offered this round (one at most)
//   noRetries               rounds ended since launch; the rate prompt may follow the fifth
//   isAnimationRunning      the board is stepping inwards or the arc is resizing: taps wait
//   isContinue              the continue countdown shows and waits for its one decision
//   hadGameOver             a round has ended since launch
//   startArcWidth           a ring's width, read from the ring template
//   arcsSpacing             the space between two rings

#include <glm/glm.hpp>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/ObjectPool.h"
#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/Mesh.h"
#include "engine/Random.h"
#include "game/BoardRules.h"
#include "game/BoardTweens.h"
#include "game/RoundObserver.h"
#include "geometry/BuildFilledCircleMesh.h"
#include "geometry/ColorTheme.h"

namespace ovl {

class GameUI;
class RotatingCircle;
class MovingCircle;
class BuildCircleMesh;
namespace test {
class GameControllerTestAccess;
}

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
  // Told of every drop that lost nothing (within the 4 degrees forgiven), with the ring it filled.
  std::vector<std::function<void(const RotatingCircle&)>> cleanDropListeners;
  // Told of every miss, as the round stops.
  std::vector<std::function<void()>> missListeners;
  // Told how each round begins, what changes it and when it ends (the replay recorder).
  RoundObserver* roundObserver = nullptr;
  // Where each round's seed comes from; none: the engine's random source (so a run with a seed
  // repeats). A window's play takes them from the system's entropy.
  std::function<std::uint64_t()> roundSeeds;

  static constexpr int NO_ARCS = board::NO_ARCS;

  void Start() override;   // the set-up at start
  void Update() override;  // the per-frame input poll

  // What the screens' controls call.
  void RestartGamePressed() { RestartGame(false); }
  void ContinueAction(bool canContinue);
  // Says no to the continue offer: the back key's path, and the offer's decline button.
  void DeclineContinue();
  // From the game-over screen back to the main menu, for a program that cannot quit (a web
  // page): the round's tweens and flights stop, and the menu comes up over a fresh board.
  void BackToMainMenu();
  void MainMenuPlay();
  void PlayTutorialClicked();
  // Begins the round a replay recorded, on this controller's board (the menu of a fresh launch),
  // in a frame whose clock reads the round's start time: what it carried over from before is put
  // back, then it begins as it began then.
  void BeginRecordedRound(const RoundStart& start);
  // A round has begun and its end is not decided yet.
  bool RoundInProgress() const { return roundInProgress; }
  std::uint64_t RoundSeed() const { return roundSeed; }

  // Read access for the screens, the runner's state dump, the autoplayer and tests.
  float MaxRadiusIndex() const;  // the outer ring's radius
  // The ten slots' rings (a slot whose copy has gone back to the pool reads null), as they are at
  // the call: each call refreshes the one view it returns.
  const std::array<RotatingCircle*, NO_ARCS>& Circles() const;
  bool HasCircles() const { return circlesCreated; }
  RotatingCircle* CurrentCircle() const;
  MovingCircle* CurrentMovingCircleArc() const { return currentMovingCircleArc.Get(); }
  // The two piece lists as they stand at the call (each call refreshes the view it returns): a
  // listed piece whose copy went back to the pool (or was handed out again) behind the
  // controller's back reads null, and stays listed.
  const std::vector<MovingCircle*>& CutEffects() const { return Listed(cutEffects, cutEffectsView); }
  const std::vector<MovingCircle*>& CutFlyEffects() const { return Listed(cutFlyEffects, cutFlyEffectsView); }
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

 private:
  friend class test::GameControllerTestAccess;

  // Board and round set-up.
  void SetupCircles();
  void CreateCircle(int index);
  void EnableCircle(int index, float radius, float endAngle, float scale);
  void AddFirstArc();
  void ClearBoard();
  void RestartGame(bool startTutorial);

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

  // Game over, the rate prompt's count, the menu and the tutorial.
  void GameOver();
  void CheckRate();
  void ShowMainMenu(bool animated);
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

  Routine TutorialRoutine();
  void StartFlight(MovingCircle& piece);
  // Starts a tween of a pooled ring, arc or piece: it stops when that object goes back to the
  // pool. The tweens whose end lowers isAnimationRunning are started without a target, so the
  // flag comes down whatever happens to their object meanwhile.
  RoutineHandle Animate(const Component& on, Routine tween);
  void ReturnPiecesOn(const RotatingCircle& ring);
  // Calls f(piece) for each fill piece in use that rests on the ring, in list order.
  template <class F>
  void ForEachPieceOn(const RotatingCircle& ring, F f) const;
  // Sends every piece of the list back to the pool and empties it; its storage is kept.
  static void ReturnAll(std::vector<Pooled<MovingCircle>>& pieces);
  static const std::vector<MovingCircle*>& Listed(const std::vector<Pooled<MovingCircle>>& pieces,
                                                  std::vector<MovingCircle*>& view);

  // The ring in a slot and the moving arc, which the board always has while it plays.
  RotatingCircle& Slot(int index) const { return *m_Circles[static_cast<std::size_t>(index)].Get(); }
  MovingCircle& Arc() const { return *currentMovingCircleArc.Get(); }

  // Each round's own random source, seeded as it begins.
  void SeedRound();
  RoundStart CaptureStart(RoundStart::Kind kind) const;
  void NoteRoundInput(RoundInput input);
  void EndRound();
  Random rules;
  std::uint64_t roundSeed = 0;
  std::optional<std::uint64_t> recordedSeed;  // the next round's seed, from a replay
  bool roundInProgress = false;

  // Geometry, fixed at start.
  float startArcWidth = 0.0f;
  float centerRadius = 0.0f;
  BuildFilledCircleMesh* centerFilledCircleMesh = nullptr;
  float arcsSpacing = board::ARCS_SPACING;

  // Board state. Every ring, the arc and the pieces are pooled copies, held through their handles:
  // one that went back to the pool reads null instead of naming the object's next use.
  std::array<Pooled<RotatingCircle>, NO_ARCS> m_Circles{};
  bool circlesCreated = false;
  int currentParentIndex = 0;
  bool hasCenter = false;
  Pooled<MovingCircle> currentMovingCircleArc;
  std::vector<Pooled<MovingCircle>> cutEffects;
  std::vector<Pooled<MovingCircle>> cutFlyEffects;
  // What the read accessors return, refreshed by each call; their storage is kept.
  mutable std::array<RotatingCircle*, NO_ARCS> circlesView{};
  mutable std::vector<MovingCircle*> cutEffectsView;
  mutable std::vector<MovingCircle*> cutFlyEffectsView;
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
  const float startArcAngle = board::START_ARC_ANGLE;
  const float growAmount = 12.0f;
};

}  // namespace ovl
