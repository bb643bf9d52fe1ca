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
#include "game/DropRule.h"
#include "game/MovingCircle.h"
#include "game/RotatingCircle.h"
#include "geometry/BuildCircleMesh.h"
#include "ui/GameUI.h"

namespace ovl {

namespace {
AudioManager* Audio() { return AudioManager::Instance(); }
ObjectPool& Pool() { return *ObjectPool::Instance(); }
// Equal up to float rounding: |a - b| < 1e-6 of the larger magnitude.
bool Approximately(float a, float b) {
  return std::fabs(a - b) < 1e-6f * std::max(std::fabs(a), std::fabs(b));
}
}  // namespace

template <class F>
void GameController::ForEachPieceOn(const RotatingCircle& ring, F f) const {
  for (const Pooled<MovingCircle>& listed : cutEffects) {
    MovingCircle* piece = listed.Get();
    if (piece != nullptr && piece->Owner().Parent() == &ring.Owner()) f(*piece);
  }
}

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
  m_Circles.fill({});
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
  m_Circles[static_cast<std::size_t>(index)] = Pool().Hold(*ring);
  object.SetName("CIRCLE :: " + std::to_string(index));
}

void GameController::EnableCircle(int index, float radius, float endAngle, float scale) {
  RotatingCircle& ring = Slot(index);
  currentNoCircles += 1;
  if (isTutorial) {
    ring.SetM_Angle(startCircleSpeed);
  } else {
    ring.SetM_Angle(currentCircleSpeed);
    // Creeps up ring by ring until it reaches the cruising band, then stays inside it.
    if (currentCircleSpeed < maxCircleSpeed) {
      currentCircleSpeed += rules.Range(minCircleAccel, maxCircleAccel);
    } else {
      currentCircleSpeed = rules.Range(circleClampSpeed.x, circleClampSpeed.y);
    }
  }
  const bool direction = rules.Range(0, 2) > 0;
  ring.SetM_Direction(direction);
  prevCircleDirection = direction;
  prevCircleRotAngleSpeed = ring.M_Angle();
  ring.CircleMesh().endAngle = endAngle > 0.0f ? endAngle : startArcAngle;
  ring.SetStart_Angle(rules.Range(0.0f, 359.0f));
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
  ring.HoldTurnThisFrame();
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
  Slot(board::OUTER_SLOT).SetPosIndex(board::OUTER_SLOT);
}

void GameController::ClearBoard() {
  if (circlesCreated) {
    for (int i = NO_ARCS - 1; i >= 0; --i) {
      if (RotatingCircle* ring = m_Circles[static_cast<std::size_t>(i)].Get()) Pool().Despawn(ring);
    }
  }
  if (MovingCircle* arc = currentMovingCircleArc.Get()) Pool().Despawn(arc);
  currentMovingCircleArc = {};
  ReturnAll(cutEffects);
  if (centerCircle != nullptr) centerCircle->SetActive(false);
}

void GameController::RestartGame(bool startTutorial) {
  // Every tween and the tutorial routine stop here; their completion actions never run.
  StopAllRoutines();
  isGameOver = false;
  isAnimationRunning = true;
  Arc().Owner().SetParent(circlesContainer, true);
  // What the new round carries over from the last; from here on it draws from its own seed.
  const RoundStart carried = CaptureStart(RoundStart::Kind::Restart);
  SeedRound();
  Audio()->RePlayGameMusic();
  noTries = 0;
  circlesContainer->SetActive(true);
  currentNoCircles = 0;
  colorTheme.MoveToNextColor(true);
  uiGame->ToggleGameOver(false, {.animated = true});
  if (!startTutorial) {
    // The round's score starts at 0 with the round; the HUD shows it once it has hidden.
    DataManager::Instance().SetCurrentScore(0);
    // The HUD has finished hiding: it comes back showing the new round's 0.
    auto showNewRound = [this] {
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
    RotatingCircle* ring = m_Circles[static_cast<std::size_t>(i)].Get();
    if (i == currentParentIndex || ring == nullptr || !ring->Owner().ActiveInHierarchy()) continue;
    ring->SetPosIndex(ring->PosIndex() - 1);
    Animate(*ring, AnimateCircleScale(*ring, 0.0f, 3.0f, [this, ring] {
      ring->Owner().SetActive(false);
      ReturnPiecesOn(*ring);
    }));
    Animate(*ring, AnimateCircleColor(*ring, 3.0f, Color::Black()));
    ForEachPieceOn(*ring, [&](MovingCircle& piece) { Animate(piece, AnimateArcColor(piece, 3.0f, Color::Black())); });
  }
  ReturnPiecesOn(Slot(currentParentIndex));
  EnableCircle(currentParentIndex, MaxRadiusIndex(), lastCircleAngle, 1.2f);
  Slot(currentParentIndex).SetPosIndex(board::OUTER_SLOT);
  Arc().Owner().SetLocalScale({1, 1, 1});
  AnimateCurrentCircle();
  // The arc, emptied by the miss that ended the last round, grows back to its full size.
  Animate(Arc(),
          AnimateArcAngle(Arc().CircleMesh(), 360.0f - startArcAngle, 3.0f, false));
  ReturnAll(cutFlyEffects);
  if (startTutorial) {
    roundInProgress = false;  // the tutorial is no round
    StartTutorial();
    return;
  }
  roundInProgress = true;
  if (roundObserver != nullptr) {
    RoundStart start = carried;
    start.seed = roundSeed;
    roundObserver->RoundStarted(start);
  }
}

// ---------------------------------------------------------------------------------------------
// Taps and the ring advance

void GameController::Update() {
  if (roundObserver != nullptr) roundObserver->FrameStarted();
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
  if (isContinue) NoteRoundInput(RoundInput::ContinueDeclined);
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
    NoteRoundInput(RoundInput::Tap);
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
  RotatingCircle& ring = Slot(currentParentIndex);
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
  currentArcSpeed += rules.Range(minArcAccel, maxArcAccel);
  arc->SetM_Direction(!prevCircleDirection);
  arc->SetCanRotate(true);
  currentMovingCircleArc = Pool().Hold(*arc);
  arc->SetStdColor(colorTheme.MovingArcColor());
}

void GameController::MoveToNextDisk() {
  bool changeCircle = false;
  CheckMovingCollision(Slot(currentParentIndex), changeCircle);
  // The arc neither turns nor shrinks with the board while the board animates.
  PauseCurrentMovingArc();
  Arc().Owner().SetParent(circlesContainer, true);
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
  if (hasCenter) ReturnPiecesOn(Slot(currentParentIndex));

  for (int i = 0; i < NO_ARCS; ++i) {
    RotatingCircle* ring = m_Circles[static_cast<std::size_t>(i)].Get();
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
    ForEachPieceOn(*ring, [&](MovingCircle& piece) { Animate(piece, AnimateArcColor(piece, 3.0f, pieceColor)); });
  }
  EnableCircle(currentParentIndex, MaxRadiusIndex(), lastCircleAngle, 1.2f);
  Slot(currentParentIndex).SetPosIndex(board::OUTER_SLOT);
  AnimateCurrentCircle();
}

void GameController::AnimateCurrentCircle() {
  RotatingCircle& ring = Slot(currentParentIndex);
  // Its arrival lowers isAnimationRunning, so it is not tied to the ring (see Animate).
  StartRoutine(AnimateCircleScale(ring, 1.0f, 3.0f, [this] {
    // Arrival: the arc keeps its screen angle from the tap and rides the new ring.
    Arc().Owner().SetParent(&Slot(currentParentIndex).Owner(), true);
    ResumeCurrentMovingArc();
    isAnimationRunning = false;
  }));
  Animate(ring, AnimateCircleAlpha(ring, 2.5f));
}

void GameController::PauseCircles() {
  for (const Pooled<RotatingCircle>& ring : m_Circles) {
    if (ring) ring->SetCanRotate(false);
  }
}

void GameController::ResumeCircles() {
  for (const Pooled<RotatingCircle>& ring : m_Circles) {
    if (ring) ring->SetCanRotate(true);
  }
}

void GameController::PauseCurrentMovingArc() {
  if (MovingCircle* arc = currentMovingCircleArc.Get()) arc->SetCanRotate(false);
}

void GameController::ResumeCurrentMovingArc() {
  MovingCircle& arc = Arc();
  if (isTutorial) {
    arc.SetM_Angle(prevCircleRotAngleSpeed + startArcSpeed);
  } else {
    arc.SetM_Angle(prevCircleRotAngleSpeed + currentArcSpeed);
    if (currentArcSpeed < maxArcSpeed) {
      currentArcSpeed += rules.Range(minArcAccel, maxArcAccel);
    } else {
      currentArcSpeed = rules.Range(arcClampSpeed.x, arcClampSpeed.y);
    }
  }
  arc.SetM_Direction(!prevCircleDirection);
  arc.SetCanRotate(!isTutorial);
}

RotatingCircle* GameController::CurrentCircle() const {
  if (currentParentIndex < 0 || currentParentIndex >= NO_ARCS) return nullptr;
  return m_Circles[static_cast<std::size_t>(currentParentIndex)].Get();
}

const std::array<RotatingCircle*, GameController::NO_ARCS>& GameController::Circles() const {
  for (std::size_t i = 0; i < circlesView.size(); ++i) circlesView[i] = m_Circles[i].Get();
  return circlesView;
}

std::vector<MovingCircle*> GameController::PiecesOn(const RotatingCircle& ring) const {
  std::vector<MovingCircle*> pieces;
  ForEachPieceOn(ring, [&](MovingCircle& piece) { pieces.push_back(&piece); });
  return pieces;
}

void GameController::ReturnPiecesOn(const RotatingCircle& ring) {
  std::erase_if(cutEffects, [&](const Pooled<MovingCircle>& listed) {
    MovingCircle* piece = listed.Get();
    if (piece == nullptr || piece->Owner().Parent() != &ring.Owner()) return false;
    Pool().Despawn(piece);
    return true;
  });
}

void GameController::ReturnAll(std::vector<Pooled<MovingCircle>>& pieces) {
  for (const Pooled<MovingCircle>& listed : pieces) {
    if (MovingCircle* piece = listed.Get()) Pool().Despawn(piece);
  }
  pieces.clear();
}

const std::vector<MovingCircle*>& GameController::Listed(const std::vector<Pooled<MovingCircle>>& pieces,
                                                         std::vector<MovingCircle*>& view) {
  view.clear();
  for (const Pooled<MovingCircle>& listed : pieces) view.push_back(listed.Get());
  return view;
}

// ---------------------------------------------------------------------------------------------
// The overlap test

void GameController::CheckMovingCollision(RotatingCircle& toArc, bool& changeCircle) {
  RotatingCircle& ring = Slot(currentParentIndex);
  MovingCircle& arc = Arc();
  BuildCircleMesh& arcMesh = arc.CircleMesh();
  const float psi = arc.Owner().WorldRotationZ();
  const float a0 = arcMesh.endAngle;
  // In the tutorial nothing is ever cut.
  const DropResult drop =
      ResolveDrop({toArc.Owner().WorldRotationZ(), toArc.CircleMesh().endAngle, psi, a0}, !isTutorial);
  const float o1 = drop.overhangCcw;
  const float o2 = drop.overhangCw;
  const float screenRotationBefore = psi;
  const float remaining = drop.arcLeft;
  if (drop.cutCcw > 0.0f) arc.Owner().RotateZ(-drop.cutCcw);  // the ccw end moves back onto the edge
  arcMesh.endAngle = remaining;
  changeCircle = true;

  const float maxRadius = MaxRadiusIndex();
  const Color fillColor = colorTheme.GetColorFromIndex(ring.PrevColorIndex(), ring.ColorIndex(),
                                                       ring.ColorInterpIndex(), ring.PosIndex() - 1);
  if (!drop.miss) {
    // The next ring's gap is what is left of the arc.
    lastCircleAngle = 360.0f - remaining;
    if (drop.clean) {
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
      // The listeners are set up with the scene, never while one runs: no copy of the list.
      for (std::size_t i = 0; i < cleanDropListeners.size(); ++i) cleanDropListeners[i](ring);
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
  (isFly ? cutFlyEffects : cutEffects).push_back(Pool().Hold(*piece));
  object.SetActive(true);
  return *piece;
}

void GameController::StartFlight(MovingCircle& piece) {
  MovingCircle* flying = &piece;
  const float target = piece.CircleMesh().innerRadius + (startArcWidth + arcsSpacing);
  // A piece sent back to the pool before it lands takes its flight with it, so this end never
  // returns whatever piece the pool has handed that object to meanwhile.
  Animate(piece, AnimateArcRadius(piece, colorTheme.MovingArcColor(), target, 4.0f, [this, flying] {
    std::erase_if(cutFlyEffects, [flying](const Pooled<MovingCircle>& listed) { return listed.Names(flying); });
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
  for (std::size_t i = 0; i < missListeners.size(); ++i) missListeners[i]();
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
  EndRound();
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
    EndRound();
    return;
  }
  NoteRoundInput(RoundInput::ContinueTaken);
  isAnimationRunning = true;
  // The flying copy of the missed arc disappears at once, and its flight with it.
  ReturnAll(cutFlyEffects);
  isGameOver = false;
  uiGame->ToggleGameHud(true, {.animated = true, .delay = 0.2f});
  Audio()->PlayGameMusic();
  RotatingCircle& ring = Slot(currentParentIndex);
  const float gap = 360.0f - ring.CircleMesh().endAngle;
  const float half = (360.0f - startArcAngle) * 0.5f;
  if (half <= gap) {
    StartRoutine(AnimateArcAngle(Arc().CircleMesh(), gap, 4.0f, true));
  } else {
    // A continued round never starts with an arc narrower than 40 degrees. Taps play again when
    // the arc has arrived: it grows its full 40 from nothing, while the ring moves less than that
    // at the same speed and so ends first; were the ring's end to let taps play, the arc's last
    // step would undo the first tap's cut.
    Animate(Arc(), AnimateArcAngle(Arc().CircleMesh(), half, 2.0f, true));
    StartRoutine(AnimateArcAngle(ring.CircleMesh(), 360.0f - half, 2.0f, false));
  }
  Arc().Owner().SetParent(&ring.Owner(), true);
  Arc().SetCanRotate(true);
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
  roundInProgress = false;
  SeedRound();  // the board behind the menu draws from a seed of its own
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
  ReturnAll(cutFlyEffects);
  isAnimationRunning = false;
  isContinue = false;
  Audio()->StopGameMusic();
  ShowMainMenu(true);
}

void GameController::MainMenuPlay() {
  // Play belongs to the menu; pressed again while the menu fades out, it would begin the round
  // that has just begun a second time, on a board already in play.
  if (!uiGame->ShowsMainMenu()) return;
  if (PlayerPrefs::GetInt(settings::FIRST_PLAY, 0) != 0) {
    // The round plays on the board built behind the menu, as it stands now.
    RoundStart start = CaptureStart(RoundStart::Kind::Play);
    SeedRound();
    start.seed = roundSeed;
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
    roundInProgress = true;
    if (roundObserver != nullptr) roundObserver->RoundStarted(start);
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
    RotatingCircle& ring = Slot(currentParentIndex);
    const float leftAngle = ring.Owner().WorldRotationZ() + (360.0f - ring.CircleMesh().endAngle);
    const float leftMovingAngle = Arc().Owner().WorldRotationZ();
    const float leftRemoveAmount = ovl::ShortestDifference(leftAngle, leftMovingAngle);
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
      Arc().Rotate();
    }
    for (const Pooled<RotatingCircle>& r : m_Circles) {
      if (r) r->Rotate();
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
// Rounds as a replay sees them

void GameController::SeedRound() {
  if (recordedSeed) {
    roundSeed = *recordedSeed;
    recordedSeed.reset();
  } else {
    roundSeed = roundSeeds ? roundSeeds() : Random::Global().Bits();
  }
  rules.Seed(roundSeed);
}

RoundStart GameController::CaptureStart(RoundStart::Kind kind) const {
  RoundStart s;
  s.kind = kind;
  s.startTime = Time::Now();
  s.slot = currentParentIndex;
  s.streak = noCorrectTaps;
  s.hasCenter = hasCenter;
  if (const MovingCircle* arc = currentMovingCircleArc.Get()) {
    s.arcRotation = arc->Owner().LocalRotationZ();
    s.arcEndAngle = arc->CircleMesh().endAngle;
    s.arcSpeed = arc->M_Angle();
    s.arcLeftTurn = arc->M_Direction();
  }
  if (const RotatingCircle* ring = CurrentCircle()) {
    s.ringRotation = ring->Owner().LocalRotationZ();
    s.ringSpeed = ring->M_Angle();
    s.ringLeftTurn = ring->M_Direction();
  }
  s.currentArcSpeed = currentArcSpeed;
  s.currentCircleSpeed = currentCircleSpeed;
  s.prevCircleRotAngleSpeed = prevCircleRotAngleSpeed;
  s.prevCircleDirection = prevCircleDirection;
  return s;
}

void GameController::BeginRecordedRound(const RoundStart& start) {
  noCorrectTaps = start.streak;
  hasCenter = start.hasCenter;
  recordedSeed = start.seed;
  MovingCircle& arc = Arc();
  if (start.kind == RoundStart::Kind::Play) {
    RotatingCircle& ring = *CurrentCircle();
    ring.Owner().SetLocalRotationZ(start.ringRotation);
    ring.SetM_Angle(start.ringSpeed);
    ring.SetM_Direction(start.ringLeftTurn);
    arc.Owner().SetLocalRotationZ(start.arcRotation);
    arc.CircleMesh().endAngle = start.arcEndAngle;
    arc.SetM_Angle(start.arcSpeed);
    arc.SetM_Direction(start.arcLeftTurn);
    currentArcSpeed = start.currentArcSpeed;
    currentCircleSpeed = start.currentCircleSpeed;
    prevCircleRotAngleSpeed = start.prevCircleRotAngleSpeed;
    prevCircleDirection = start.prevCircleDirection;
    MainMenuPlay();
    return;
  }
  // A restart comes from the game-over screen or the tutorial, never from the menu.
  uiGame->ToggleMainMenu(false);
  currentParentIndex = start.slot;
  arc.Owner().SetParent(circlesContainer, true);
  arc.Owner().SetLocalRotationZ(start.arcRotation);
  arc.CircleMesh().endAngle = start.arcEndAngle;
  arc.SetM_Angle(start.arcSpeed);
  arc.SetM_Direction(start.arcLeftTurn);
  arc.SetCanRotate(false);  // the last round's miss or the tutorial had stopped it
  RestartGame(false);
}

void GameController::NoteRoundInput(RoundInput input) {
  if (roundInProgress && roundObserver != nullptr) roundObserver->RoundInputTaken(input);
}

void GameController::EndRound() {
  if (!roundInProgress) return;
  roundInProgress = false;
  if (roundObserver != nullptr) roundObserver->RoundEnded();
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
