#include "game/GameController.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "audio/AudioManager.h"
#include "data/DataManager.h"
#include "data/SettingsKeys.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/PlayerPrefs.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "game/MovingCircle.h"
#include "game/RotatingCircle.h"
#include "geometry/BuildCircleMesh.h"
#include "ui/GameUI.h"

namespace ovl {

namespace {
AudioManager* Audio() { return AudioManager::Instance(); }
ObjectPool& Pool() { return *ObjectPool::Instance(); }
float RandomRange(float low, float high) { return Random::Global().Range(low, high); }
int RandomRange(int low, int high) { return Random::Global().Range(low, high); }
// Equal up to float rounding: |a - b| < 1e-6 of the larger magnitude.
bool Approximately(float a, float b) {
  return std::fabs(a - b) < 1e-6f * std::max(std::fabs(a), std::fabs(b));
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Board and round set-up

void GameController::Start() {
  isGameOver = false;
  if (circleTemplate != nullptr) {
    if (auto* ring = TemplateOf(*circleTemplate).GetComponent<RotatingCircle>()) startArcWidth = ring->CircleMesh().circleWidth;
  }
  if (centerCircle != nullptr) centerFilledCircleMesh = centerCircle->GetComponent<BuildFilledCircleMesh>();
  centerRadius = centerFilledCircleMesh != nullptr ? centerFilledCircleMesh->radius : 0.0f;
  arcsSpacing = board::ARCS_SPACING;
  ShowMainMenu(false);
}

float GameController::MaxRadiusIndex() const {
  return board::OuterRingRadius(centerRadius, startArcWidth);
}

void GameController::SetupCircles() {
  m_Circles.fill(nullptr);
  for (int i = NO_ARCS - 1; i >= 0; --i) CreateCircle(i);
  circlesCreated = true;
}

void GameController::CreateCircle(int index) {
  GameObject& object = Pool().Spawn(*circleTemplate);
  auto* ring = object.GetComponent<RotatingCircle>();
  object.SetActive(false);
  if (MeshRenderer* renderer = ring->CircleMeshRenderer()) renderer->SetSharedMaterial(circleMaterial);
  // Setting the colour gives the ring its own copy of the material.
  ring->SetStdColor(colorTheme.StartMovingCircleFadeColor());
  m_Circles[static_cast<std::size_t>(index)] = ring;
  object.SetName("CIRCLE :: " + std::to_string(index));
}

void GameController::EnableCircle(int index, float radius, float endAngle, float scale) {
  RotatingCircle& ring = *m_Circles[static_cast<std::size_t>(index)];
  currentNoCircles += 1;
  if (isTutorial) {
    ring.SetM_Angle(startCircleSpeed);
  } else {
    ring.SetM_Angle(currentCircleSpeed);
    // Creeps up ring by ring until it reaches the cruising band, then stays inside it.
    if (currentCircleSpeed < maxCircleSpeed) {
      currentCircleSpeed += RandomRange(minCircleAccel, maxCircleAccel);
    } else {
      currentCircleSpeed = RandomRange(circleClampSpeed.x, circleClampSpeed.y);
    }
  }
  const bool direction = RandomRange(0, 2) > 0;
  ring.SetM_Direction(direction);
  prevCircleDirection = direction;
  prevCircleRotAngleSpeed = ring.M_Angle();
  ring.CircleMesh().endAngle = endAngle > 0.0f ? endAngle : startArcAngle;
  ring.SetStart_Angle(RandomRange(0.0f, 359.0f));
  ring.SetMGameController(this);
  GameObject& object = ring.Owner();
  object.SetLocalPosition(glm::vec3(0.0f));
  ring.CircleMesh().innerRadius = radius;
  object.SetLocalScale({scale, scale, 1.0f});
  ring.SetStdColor(colorTheme.GetCircleColor());
  ring.SetColorIndex(colorTheme.FrontColorIndex());
  ring.SetPrevColorIndex(colorTheme.PrevColorIndex());
  ring.SetColorInterpIndex(colorTheme.ColorInterIndex());
  object.SetActive(true);
  // During the tutorial the tutorial routine turns the board itself.
  ring.SetCanRotate(!isTutorial);
}

void GameController::AddFirstArc() {
  ClearBoard();
  currentArcSpeed = startArcSpeed;
  currentCircleSpeed = startCircleSpeed;
  lastCircleAngle = -1.0f;
  SetupCircles();
  EnableCircle(board::OUTER_SLOT, MaxRadiusIndex(), lastCircleAngle, 1.0f);
  currentParentIndex = board::OUTER_SLOT;
  m_Circles[board::OUTER_SLOT]->SetPosIndex(board::OUTER_SLOT);
}

void GameController::ClearBoard() {
  if (circlesCreated) {
    for (int i = NO_ARCS - 1; i >= 0; --i) {
      if (RotatingCircle* ring = m_Circles[static_cast<std::size_t>(i)]) Pool().Despawn(ring);
    }
  }
  if (currentMovingCircleArc != nullptr) {
    Pool().Despawn(currentMovingCircleArc);
    currentMovingCircleArc = nullptr;
  }
  for (MovingCircle* piece : cutEffects) Pool().Despawn(piece);
  cutEffects.clear();
  if (centerCircle != nullptr) centerCircle->SetActive(false);
}

void GameController::RestartGame(bool startTutorial) {
  // Every tween and the tutorial routine stop here; their completion actions never run.
  StopAllRoutines();
  isGameOver = false;
  isAnimationRunning = true;
  currentMovingCircleArc->Owner().SetParent(circlesContainer, true);
  Audio()->RePlayGameMusic();
  noTries = 0;
  circlesContainer->SetActive(true);
  currentNoCircles = 0;
  colorTheme.MoveToNextColor(true);
  uiGame->ToggleGameOver(false, {.animated = true});
  if (!startTutorial) {
    // The HUD has finished hiding: it comes back showing the new round's 0.
    auto showNewRound = [this] {
      DataManager::Instance().SetCurrentScore(0);
      UpdateCurrentScoreText();
      UpdateUiFromColorTheme();
      uiGame->ToggleGameHud(true, {.animated = true, .delay = 0.05f});
    };
    uiGame->ToggleGameHud(false, {.animated = true, .endAction = showNewRound});
  }
  currentArcSpeed = startArcSpeed;
  currentCircleSpeed = startCircleSpeed;
  lastCircleAngle = -1.0f;
  // The new round takes the next slot, so the old board can collapse while it comes in.
  currentParentIndex = currentParentIndex - 1 < 0 ? NO_ARCS - 1 : currentParentIndex - 1;
  for (int i = 0; i < NO_ARCS; ++i) {
    RotatingCircle* ring = m_Circles[static_cast<std::size_t>(i)];
    if (i == currentParentIndex || ring == nullptr || !ring->Owner().ActiveInHierarchy()) continue;
    ring->SetPosIndex(ring->PosIndex() - 1);
    Animate(*ring, AnimateCircleScale(*ring, 0.0f, 3.0f, [this, ring] {
      ring->Owner().SetActive(false);
      ReturnPiecesOn(*ring);
    }));
    Animate(*ring, AnimateCircleColor(*ring, 3.0f, Color::Black()));
    for (MovingCircle* piece : PiecesOn(*ring)) Animate(*piece, AnimateArcColor(*piece, 3.0f, Color::Black()));
  }
  ReturnPiecesOn(*m_Circles[static_cast<std::size_t>(currentParentIndex)]);
  EnableCircle(currentParentIndex, MaxRadiusIndex(), lastCircleAngle, 1.2f);
  m_Circles[static_cast<std::size_t>(currentParentIndex)]->SetPosIndex(board::OUTER_SLOT);
  currentMovingCircleArc->Owner().SetLocalScale({1, 1, 1});
  AnimateCurrentCircle();
  // The arc, emptied by the miss that ended the last round, grows back to its full size.
  Animate(*currentMovingCircleArc,
          AnimateArcAngle(currentMovingCircleArc->CircleMesh(), 360.0f - startArcAngle, 3.0f, false));
  for (MovingCircle* piece : cutFlyEffects) Pool().Despawn(piece);
  cutFlyEffects.clear();
  if (startTutorial) StartTutorial();
}

// ---------------------------------------------------------------------------------------------
// Taps and the ring advance

void GameController::Update() {
  if (Input::GetBackKeyDown()) {
    if (uiGame->ShowsMainMenu() || uiGame->ShowsGameOver()) {
      uiGame->BackFromMenus();
    } else if (uiGame->ShowsContinue()) {
      DeclineContinue();
    }
  }
  if (Input::GetPointerDown()) OnFingerTap();
}

void GameController::DeclineContinue() {
  if (!uiGame->ShowsContinue()) return;
  Audio()->StopTimer();
  uiGame->HideTimer();
  Audio()->PlayMenuMusic();
  ContinueAction(false);
}

void GameController::OnFingerTap() {
  if (isAnimationRunning) return;
  if (!isGameOver && !isTutorial) {
    if (isContinue) return;
    // The theme steps before the test, so a miss moves it too.
    colorTheme.MoveToNextColor(false);
    UpdateUiFromColorTheme();
    MoveToNextDisk();
    return;
  }
  if (!isTutorial) return;  // menu, countdown, game over: those screens act through their controls
  if (Input::IsPointerOverUi() || Input::IsUiSelected()) return;
  StopTutorial();
  RestartGame(false);
}

void GameController::AddMovingArc() {
  GameObject& object = Pool().Spawn(*movingCircleTemplate);
  object.SetActive(true);
  object.SetLocalPosition({0.0f, 0.0f, -1.0f});
  RotatingCircle& ring = *m_Circles[static_cast<std::size_t>(currentParentIndex)];
  auto* arc = object.GetComponent<MovingCircle>();
  arc->CircleMesh().innerRadius = MaxRadiusIndex();
  // Exactly as large as the ring's gap, and laid into it.
  arc->CircleMesh().endAngle = 360.0f - ring.CircleMesh().endAngle;
  // A fresh copy's mesh step first runs on the next frame: shape it now, so the arc is in its
  // gap in the very frame it is made (the first frame of a launch).
  arc->CircleMesh().RecalculateMesh();
  object.SetParent(&ring.Owner(), true);
  object.SetLocalRotationZ(arc->CircleMesh().endAngle);
  arc->SetM_Angle(prevCircleRotAngleSpeed + currentArcSpeed);
  currentArcSpeed += RandomRange(minArcAccel, maxArcAccel);
  arc->SetM_Direction(!prevCircleDirection);
  arc->SetCanRotate(true);
  currentMovingCircleArc = arc;
  arc->SetStdColor(colorTheme.MovingArcColor());
}

void GameController::MoveToNextDisk() {
  bool changeCircle = false;
  CheckMovingCollision(*m_Circles[static_cast<std::size_t>(currentParentIndex)], changeCircle);
  // The arc neither turns nor shrinks with the board while the board animates.
  PauseCurrentMovingArc();
  currentMovingCircleArc->Owner().SetParent(circlesContainer, true);
  if (!changeCircle) return;

  isAnimationRunning = true;
  if (!isTutorial) {
    DataManager& data = DataManager::Instance();
    data.SetCurrentScore(data.CurrentScore() + 1);
    UpdateCurrentScoreText();
  }
  currentParentIndex -= 1;
  if (currentParentIndex < 0) {
    currentParentIndex = NO_ARCS - 1;
    hasCenter = true;
  }
  if (hasCenter) ReturnPiecesOn(*m_Circles[static_cast<std::size_t>(currentParentIndex)]);

  for (int i = 0; i < NO_ARCS; ++i) {
    RotatingCircle* ring = m_Circles[static_cast<std::size_t>(i)];
    if (i == currentParentIndex || ring == nullptr || !ring->Owner().ActiveInHierarchy()) continue;
    const float s = ring->Owner().LocalScale().x;
    const float w = ring->CircleMesh().circleWidth;
    const float r = ring->CircleMesh().innerRadius;
    ring->SetPosIndex(ring->PosIndex() - 1);
    // Its outer edge comes to about where its inner edge was.
    Animate(*ring, AnimateCircleScale(*ring, (s + 0.008f) * r / (w + r), 3.0f, nullptr));
    Animate(*ring, AnimateCircleColor(*ring, 3.0f,
                                    colorTheme.GetColorFromIndex(ring->PrevColorIndex(), ring->ColorIndex(),
                                                                 ring->ColorInterpIndex(), ring->PosIndex())));
    const Color pieceColor = colorTheme.GetColorFromIndex(ring->PrevColorIndex(), ring->ColorIndex(),
                                                          ring->ColorInterpIndex(), ring->PosIndex() - 1);
    for (MovingCircle* piece : PiecesOn(*ring)) Animate(*piece, AnimateArcColor(*piece, 3.0f, pieceColor));
  }
  EnableCircle(currentParentIndex, MaxRadiusIndex(), lastCircleAngle, 1.2f);
  m_Circles[static_cast<std::size_t>(currentParentIndex)]->SetPosIndex(board::OUTER_SLOT);
  AnimateCurrentCircle();
}

void GameController::AnimateCurrentCircle() {
  RotatingCircle& ring = *m_Circles[static_cast<std::size_t>(currentParentIndex)];
  // Its arrival lowers isAnimationRunning, so it is not tied to the ring (see Animate).
  StartRoutine(AnimateCircleScale(ring, 1.0f, 3.0f, [this] {
    // Arrival: the arc keeps its screen angle from the tap and rides the new ring.
    currentMovingCircleArc->Owner().SetParent(&m_Circles[static_cast<std::size_t>(currentParentIndex)]->Owner(), true);
    ResumeCurrentMovingArc();
    isAnimationRunning = false;
  }));
  Animate(ring, AnimateCircleAlpha(ring, 2.5f));
}

void GameController::PauseCircles() {
  for (RotatingCircle* ring : m_Circles) {
    if (ring != nullptr) ring->SetCanRotate(false);
  }
}

void GameController::ResumeCircles() {
  for (RotatingCircle* ring : m_Circles) {
    if (ring != nullptr) ring->SetCanRotate(true);
  }
}

void GameController::PauseCurrentMovingArc() {
  if (currentMovingCircleArc != nullptr) currentMovingCircleArc->SetCanRotate(false);
}

void GameController::ResumeCurrentMovingArc() {
  MovingCircle& arc = *currentMovingCircleArc;
  if (isTutorial) {
    arc.SetM_Angle(prevCircleRotAngleSpeed + startArcSpeed);
  } else {
    arc.SetM_Angle(prevCircleRotAngleSpeed + currentArcSpeed);
    if (currentArcSpeed < maxArcSpeed) {
      currentArcSpeed += RandomRange(minArcAccel, maxArcAccel);
    } else {
      currentArcSpeed = RandomRange(arcClampSpeed.x, arcClampSpeed.y);
    }
  }
  arc.SetM_Direction(!prevCircleDirection);
  arc.SetCanRotate(!isTutorial);
}

RotatingCircle* GameController::CurrentCircle() const {
  if (currentParentIndex < 0 || currentParentIndex >= NO_ARCS) return nullptr;
  return m_Circles[static_cast<std::size_t>(currentParentIndex)];
}

std::vector<MovingCircle*> GameController::PiecesOn(const RotatingCircle& ring) const {
  std::vector<MovingCircle*> pieces;
  for (MovingCircle* piece : cutEffects) {
    if (piece->Owner().Parent() == &ring.Owner()) pieces.push_back(piece);
  }
  return pieces;
}

void GameController::ReturnPiecesOn(const RotatingCircle& ring) {
  for (MovingCircle* piece : PiecesOn(ring)) {
    std::erase(cutEffects, piece);
    Pool().Despawn(piece);
  }
}

// ---------------------------------------------------------------------------------------------
// The overlap test

float GameController::NormalizeTestAngle(float x) {
  if (x > 360.0f) return std::fmod(x, 360.0f);
  if (x < 0.0f) return std::fmod(x, 360.0f) + 360.0f;
  return x;  // 0 to 360 stay as they are, 360 included
}

float GameController::ShortestDifference(float a, float b) {
  float d = (b - a) - 360.0f * std::floor((b - a) / 360.0f);
  if (d > 180.0f) d -= 360.0f;
  return d;  // in (-180, 180], positive when b lies counter-clockwise of a
}

void GameController::CheckMovingCollision(RotatingCircle& toArc, bool& changeCircle) {
  RotatingCircle& ring = *m_Circles[static_cast<std::size_t>(currentParentIndex)];
  MovingCircle& arc = *currentMovingCircleArc;
  BuildCircleMesh& arcMesh = arc.CircleMesh();
  const float phi = toArc.Owner().WorldRotationZ();
  const float e = toArc.CircleMesh().endAngle;
  const float psi = arc.Owner().WorldRotationZ();
  const float a = arcMesh.endAngle;

  const float p = NormalizeTestAngle(phi + 360.0f - e);  // the gap's counter-clockwise edge
  const float q = NormalizeTestAngle(phi);               // the gap's clockwise edge
  const float r = NormalizeTestAngle(psi);               // the arc's counter-clockwise end
  const float s = NormalizeTestAngle(psi - a);           // the arc's clockwise end
  const float o1 = ShortestDifference(p, r);  // how far the arc reaches past the ccw edge
  const float o2 = ShortestDifference(s, q);  // ... and past the clockwise edge

  const float a0 = a;
  const float screenRotationBefore = psi;
  float remaining = a;
  float cut = 0.0f;
  // An overhang of up to 4 degrees is forgiven; in the tutorial nothing is ever cut.
  if (!isTutorial) {
    if (o1 > board::FORGIVEN_OVERHANG) {
      arcMesh.endAngle -= o1;
      arc.Owner().RotateZ(-o1);  // the ccw end moves back onto the edge, the clockwise end stays
      remaining -= o1;
      cut = o1;
    }
    if (o2 > board::FORGIVEN_OVERHANG) {
      arcMesh.endAngle -= o2;
      remaining = arcMesh.endAngle;
      cut = o2;
    }
  }
  changeCircle = true;

  const float maxRadius = MaxRadiusIndex();
  const Color fillColor = colorTheme.GetColorFromIndex(ring.PrevColorIndex(), ring.ColorIndex(),
                                                       ring.ColorInterpIndex(), ring.PosIndex() - 1);
  if (remaining >= board::MIN_ARC_LEFT) {
    // The next ring's gap is what is left of the arc.
    lastCircleAngle = 360.0f - remaining;
    if (cut < board::FORGIVEN_OVERHANG) {
      const int n = noCorrectTaps;
      noCorrectTaps = n + 1;
      if (n < 2) {
        Audio()->IncreasePitch();
      } else {
        noCorrectTaps = 0;
        if (Approximately(arcMesh.endAngle, 360.0f - startArcAngle)) {
          Audio()->IncreasePitch();  // already as large as it gets
        } else {
          Audio()->PlayGrowing();
          float target = 0.0f;
          if (lastCircleAngle - growAmount < startArcAngle && lastCircleAngle != startArcAngle) {
            lastCircleAngle = startArcAngle;
            target = 360.0f - startArcAngle;
          } else {
            lastCircleAngle -= growAmount;
            target = arcMesh.endAngle + growAmount;
          }
          Animate(arc, AnimateArcAngle(arcMesh, target, 5.0f, false));
        }
      }
      // The fill covers the whole gap and a little of the solid part on each side.
      const float g = 360.0f - ring.CircleMesh().endAngle;
      AddCutArc(ring.Owner(), g + 2.0f * board::CLEAN_FILL_OVERLAP, maxRadius, g + board::CLEAN_FILL_OVERLAP, fillColor,
                false);
      const auto listeners = cleanDropListeners;
      for (const auto& l : listeners) l(ring);
    } else {
      noCorrectTaps = 0;
      Audio()->ResetPitch();
      Audio()->PlayCircleMoved();
      auto fly = [&](float size, float rotation) {
        MovingCircle& piece = AddCutArc(ring.Owner(), size, maxRadius, rotation, Color::Clear(), true);
        piece.Owner().SetParent(circlesContainer, true);
        StartFlight(piece);
      };
      if (o2 > 0.0f) {
        fly(o2, 0.0f);
        AddCutArc(ring.Owner(), remaining + board::CUT_FILL_OVERLAP, maxRadius, remaining - board::CUT_FILL_OVERLAP,
                  fillColor, false);
      } else if (o1 > 0.0f) {
        fly(o1, a0 + o1);
        AddCutArc(ring.Owner(), remaining + board::CUT_FILL_OVERLAP, maxRadius, a0 + board::CUT_FILL_OVERLAP, fillColor,
                  false);
      }
    }
    return;
  }

  // A miss: the whole arc flies away from where it was, and the round ends.
  noCorrectTaps = 0;
  Audio()->ResetPitch();
  Audio()->PlayCircleMoved();
  MovingCircle& copy = AddCutArc(ring.Owner(), a0, arcMesh.innerRadius, 0.0f, Color::Clear(), true);
  copy.Owner().SetParent(circlesContainer, false);
  copy.Owner().SetWorldRotationZ(screenRotationBefore);
  StartFlight(copy);
  arcMesh.endAngle = 0.0f;
  changeCircle = false;
  GameOver();
}

MovingCircle& GameController::AddCutArc(GameObject& parent, float endAngle, float radius, float rotation,
                                        const Color& color, bool isFly) {
  GameObject& object = Pool().Spawn(*movingCircleTemplate);
  object.SetLocalPosition({0.0f, 0.0f, -0.5f});
  auto* piece = object.GetComponent<MovingCircle>();
  piece->CircleMesh().innerRadius = radius;
  piece->CircleMesh().endAngle = endAngle;
  object.SetParent(&parent, true);
  object.SetLocalRotationZ(rotation);
  piece->SetCanRotate(false);
  piece->SetStdColor(color);
  (isFly ? cutFlyEffects : cutEffects).push_back(piece);
  object.SetActive(true);
  return *piece;
}

void GameController::StartFlight(MovingCircle& piece) {
  MovingCircle* flying = &piece;
  const float target = piece.CircleMesh().innerRadius + (startArcWidth + arcsSpacing);
  // A piece sent back to the pool before it lands takes its flight with it, so this end never
  // returns whatever piece the pool has handed that object to meanwhile.
  Animate(piece, AnimateArcRadius(piece, colorTheme.MovingArcColor(), target, 4.0f, [this, flying] {
    std::erase(cutFlyEffects, flying);
    Pool().Despawn(flying);
  }));
}

RoutineHandle GameController::Animate(const Component& on, Routine tween) {
  return StartRoutine(std::move(tween), on.Owner());
}

// ---------------------------------------------------------------------------------------------
// Game over and the continue

void GameController::GameOver() {
  PauseCircles();
  hadGameOver = true;
  // The miss has a moment of its own, under the offer as it fades in: a sound that is not the
  // tap's, and whatever the scene shows (the board shakes).
  Audio()->PlayMiss();
  const auto listeners = missListeners;
  for (const auto& l : listeners) l();
  if (noTries == 0 && uiGame->ShowTimer()) {
    noTries += 1;
    Audio()->PauseGameMusic();
    Audio()->PlayTimer();
    uiGame->ToggleGameHud(false, {.animated = true});
    isGameOver = true;
    isContinue = true;  // the board stays frozen until the decision
    return;
  }
  Audio()->StopGameMusic();
  isGameOver = true;
  DataManager::Instance().CompleteLevel();
  uiGame->ToggleGameOver(true, {.animated = true});
  isContinue = false;
  CheckRate();
}

void GameController::ContinueAction(bool canContinue) {
  // Each offer takes exactly one decision; a late one is dropped.
  if (!isContinue) return;
  isContinue = false;
  if (!canContinue) {
    Audio()->StopGameMusic();
    isGameOver = true;
    DataManager::Instance().CompleteLevel();
    uiGame->ToggleGameOver(true, {.animated = true});
    uiGame->ToggleGameHud(true, {.animated = true, .delay = 0.2f});
    CheckRate();
    return;
  }
  isAnimationRunning = true;
  // The flying copy of the missed arc disappears at once, and its flight with it.
  for (MovingCircle* piece : cutFlyEffects) Pool().Despawn(piece);
  cutFlyEffects.clear();
  isGameOver = false;
  uiGame->ToggleGameHud(true, {.animated = true, .delay = 0.2f});
  Audio()->PlayGameMusic();
  RotatingCircle& ring = *m_Circles[static_cast<std::size_t>(currentParentIndex)];
  const float gap = 360.0f - ring.CircleMesh().endAngle;
  const float half = (360.0f - startArcAngle) * 0.5f;
  if (half <= gap) {
    StartRoutine(AnimateArcAngle(currentMovingCircleArc->CircleMesh(), gap, 4.0f, true));
  } else {
    // A continued round never starts with an arc narrower than 40 degrees. Taps play again when
    // the arc has arrived: it grows its full 40 from nothing, while the ring moves less than that
    // at the same speed and so ends first; were the ring's end to let taps play, the arc's last
    // step would undo the first tap's cut.
    Animate(*currentMovingCircleArc, AnimateArcAngle(currentMovingCircleArc->CircleMesh(), half, 2.0f, true));
    StartRoutine(AnimateArcAngle(ring.CircleMesh(), 360.0f - half, 2.0f, false));
  }
  currentMovingCircleArc->Owner().SetParent(&ring.Owner(), true);
  currentMovingCircleArc->SetCanRotate(true);
  ResumeCircles();
}

void GameController::CheckRate() {
  if (uiGame->HasRated()) return;
  const int n = noRetries;
  noRetries = n + 1;
  if (n >= 4) uiGame->CheckShowRate();
}

// ---------------------------------------------------------------------------------------------
// Menu entry and the tutorial

void GameController::ShowMainMenu(bool animated) {
  colorTheme.MoveToNextColor(true);
  UpdateUiFromColorTheme();
  isGameOver = true;  // taps do not play while the menu shows
  AddFirstArc();
  AddMovingArc();
  uiGame->ToggleGameOver(false, {.animated = animated});
  uiGame->ToggleGameHud(false, {.animated = animated});
  uiGame->ToggleMainMenu(true, {.animated = animated});
}

void GameController::BackToMainMenu() {
  // As a restart does: no tween or flight of the old round may touch the pieces it hands back.
  StopAllRoutines();
  // The game-over screen goes at once: the menu shares its title and buttons, and a hiding tween
  // started beside the menu's showing ones would finish last and take them away again.
  uiGame->ToggleGameOver(false);
  tutorialRoutine = {};
  for (MovingCircle* piece : cutFlyEffects) Pool().Despawn(piece);
  cutFlyEffects.clear();
  isAnimationRunning = false;
  isContinue = false;
  Audio()->StopGameMusic();
  ShowMainMenu(true);
}

void GameController::MainMenuPlay() {
  if (PlayerPrefs::GetInt(settings::FIRST_PLAY, 0) != 0) {
    uiGame->ToggleMainMenu(false, {.animated = true});
    uiGame->ToggleGameOver(false, {.animated = true});
    uiGame->ToggleGameHud(true, {.animated = true, .delay = 0.2f});
    Audio()->RePlayGameMusic();
    noTries = 0;
    circlesContainer->SetActive(true);
    currentNoCircles = 0;
    DataManager::Instance().SetCurrentScore(0);
    UpdateCurrentScoreText();
    isGameOver = false;  // the board built behind the menu is the round's board
    return;
  }
  PlayTutorialClicked();
  PlayerPrefs::SetInt(settings::FIRST_PLAY, 1);
  PlayerPrefs::Save();
}

void GameController::PlayTutorialClicked() {
  // The help button belongs to the menu and the game-over screen. While it fades out with them
  // it can still be pressed; a tutorial started then would run under the round (or the
  // continue countdown) that has just begun.
  if (!uiGame->ShowsMainMenu() && !uiGame->ShowsGameOver()) return;
  if (hadGameOver) {
    RestartGame(true);
    return;
  }
  uiGame->ToggleMainMenu(false, {.animated = true});
  uiGame->ToggleGameOver(false, {.animated = true});
  isGameOver = false;
  Audio()->RePlayGameMusic();
  StartTutorial();
}

void GameController::StartTutorial() {
  PauseCircles();
  PauseCurrentMovingArc();
  isTutorial = true;
  uiGame->ToggleTutorial(true, {.animated = true, .delay = 0.2f});
  uiGame->ToggleMainMenu(false, {.animated = true});
  uiGame->ToggleGameHud(false, {.animated = true});
  if (tutorialRoutine) {
    StopRoutine(tutorialRoutine);
    tutorialRoutine = {};
  }
  tutorialRoutine = StartRoutine(TutorialRoutine());
}

Routine GameController::TutorialRoutine() {
  for (;;) {
    if (!isTutorial) co_return;
    // What the tutorial's aiming speed covers in one frame.
    const float maxDiff = board::TUTORIAL_AIM_SPEED * Time::DeltaTime();
    RotatingCircle& ring = *m_Circles[static_cast<std::size_t>(currentParentIndex)];
    const float leftAngle = ring.Owner().WorldRotationZ() + (360.0f - ring.CircleMesh().endAngle);
    const float leftMovingAngle = currentMovingCircleArc->Owner().WorldRotationZ();
    const float leftRemoveAmount = ShortestDifference(leftAngle, leftMovingAngle);
    const float diff = std::fabs(leftRemoveAmount);
    if (!isAnimationRunning) {
      if (diff < maxDiff) {
        // The tutorial taps for the player, exactly as a player's tap would.
        colorTheme.MoveToNextColor(false);
        UpdateUiFromColorTheme();
        MoveToNextDisk();
        uiGame->ShowTutorialStep(1);
      } else {
        uiGame->ShowTutorialStep(0);
      }
      currentMovingCircleArc->Rotate();
    }
    for (RotatingCircle* r : m_Circles) {
      if (r != nullptr) r->Rotate();
    }
    co_await WaitNextFrame();
  }
}

void GameController::StopTutorial() {
  if (tutorialRoutine) {
    StopRoutine(tutorialRoutine);
    tutorialRoutine = {};
  }
  isTutorial = false;
  isGameOver = true;
  uiGame->ToggleTutorial(false, {.animated = true});
  uiGame->ToggleGameHud(true, {.animated = true, .delay = 0.2f});
}

void GameController::UpdateUiFromColorTheme() {
  if (mainCamera != nullptr) mainCamera->backgroundColor = colorTheme.BgColor();
  if (uiGame != nullptr) uiGame->UpdateColorScheme(colorTheme.GetCircleColor());
}

void GameController::UpdateCurrentScoreText() {
  if (uiGame != nullptr) uiGame->UpdateCurrentScoreText();
}

// ---------------------------------------------------------------------------------------------
// Tweens

Routine GameController::AnimateCircleScale(RotatingCircle& rotCircle, float targetScale, float speed,
                                           TweenAction endAction) {
  return ovl::AnimateCircleScale(rotCircle, targetScale, speed, std::move(endAction));
}
Routine GameController::AnimateCircleAlpha(RotatingCircle& rotCircle, float speed) {
  return ovl::AnimateCircleAlpha(rotCircle, speed);
}
Routine GameController::AnimateCircleColor(RotatingCircle& rotCircle, float speed, const Color& endColor) {
  return ovl::AnimateCircleColor(rotCircle, speed, endColor);
}
Routine GameController::AnimateArcColor(MovingCircle& rotCircle, float speed, const Color& endColor) {
  return ovl::AnimateArcColor(rotCircle, speed, endColor);
}
Routine GameController::AnimateArcAngle(BuildCircleMesh& circleMesh, float targetAngle, float speed, bool enableAtEnd) {
  return ovl::AnimateArcAngle(circleMesh, targetAngle, speed, enableAtEnd ? &isAnimationRunning : nullptr);
}
Routine GameController::AnimateArcRadius(MovingCircle& rotCircle, const Color& startColor, float targetRadius,
                                         float speed, TweenAction endAction) {
  return ovl::AnimateArcRadius(rotCircle, startColor, targetRadius, speed, std::move(endAction));
}

}  // namespace ovl
