#include "app/Autoplayer.h"

#include "app/GameScene.h"
#include "game/DropRule.h"
#include "game/GameController.h"
#include "game/MovingCircle.h"
#include "game/RotatingCircle.h"
#include "engine/GameObject.h"
#include "engine/ui/Animator.h"
#include "ui/GameUI.h"
#include "ui/RatePopUp.h"

namespace ovl {

namespace {
// A viewer of the demo gets to read the game-over screen before the next round.
constexpr double GAME_OVER_PAUSE = 1.0;
// A press takes a frame to come back up; do not press again meanwhile.
constexpr double PRESS_SETTLE = 0.25;

bool Open(const Animator* animator) {
  return animator != nullptr && animator->Owner().ActiveInHierarchy() && !animator->Exiting();
}
}  // namespace

std::optional<DropResult> Autoplayer::DropNow(const GameScene& scene) {
  const GameController& c = scene.Controller();
  const RotatingCircle* ring = c.CurrentCircle();
  const MovingCircle* arc = c.CurrentMovingCircleArc();
  if (ring == nullptr || arc == nullptr) return std::nullopt;
  return ResolveDrop({ring->Owner().WorldRotationZ(), ring->CircleMesh().endAngle, arc->Owner().WorldRotationZ(),
                      arc->CircleMesh().endAngle});
}

std::optional<AutoplayAction> Autoplayer::Decide(const GameScene& scene, double now) {
  const GameController& c = scene.Controller();
  const GameUI& ui = scene.Ui();
  const bool settled = lastPressAt < 0.0 || now - lastPressAt >= PRESS_SETTLE;

  // The rate prompt covers the screen beneath it: the demo says no to it and plays on.
  const RatePopUp& rate = scene.RatePrompt();
  if (Open(rate.bgAnim)) {
    if (!settled) return std::nullopt;
    if (Open(rate.anim) || Open(rate.rateAnim)) {
      lastPressAt = now;
      return AutoplayAction{AutoplayAction::Kind::Press, Open(rate.anim) ? "likeNo" : "rateNo"};
    }
    return std::nullopt;
  }

  if (ui.ShowsMainMenu() && settled) {
    lastPressAt = now;
    return AutoplayAction{AutoplayAction::Kind::Press, "playButton"};
  }
  if (c.IsTutorial()) {
    // The tutorial ends with the player's first tap.
    if (!c.IsAnimationRunning() && settled) {
      lastPressAt = now;
      return AutoplayAction{AutoplayAction::Kind::Tap, {}};
    }
    return std::nullopt;
  }
  if (ui.ShowsGameOver() && !ui.ShowsContinue()) {
    if (gameOverSince < 0.0) gameOverSince = now;
    if (now - gameOverSince >= GAME_OVER_PAUSE && settled) {
      gameOverSince = -1.0;
      lastPressAt = now;
      return AutoplayAction{AutoplayAction::Kind::Press, "restartButton"};
    }
    return std::nullopt;
  }
  gameOverSince = -1.0;
  // In play: taps play, and the drop would be clean.
  if (c.IsGameOver() || c.IsAnimationRunning() || c.IsContinue()) return std::nullopt;
  const std::optional<DropResult> drop = DropNow(scene);
  if (drop && drop->clean) return AutoplayAction{AutoplayAction::Kind::Tap, {}};
  return std::nullopt;
}

}  // namespace ovl
