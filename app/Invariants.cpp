/*
 * Tests a running scene against rules that must hold between the rings, the moving arc and the
 * object pool, and returns the first broken one as text, or nothing when all hold. Each call first
 * updates the run's tallies, then goes from the rings to the arc's width to the pool's
 * bookkeeping. The round count and the width test compare with what the previous call stored, so
 * one checker has to follow the same scene from call to call.
 */
#include "app/Invariants.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/GameScene.h"
#include "core/ObjectPool.h"
#include "data/DataManager.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "game/GameController.h"
#include "game/MovingCircle.h"
#include "game/RotatingCircle.h"
#include "geometry/BuildCircleMesh.h"
#include "ui/GameUI.h"

namespace ovl {

std::optional<std::string> InvariantChecker::Check(Engine& engine, const GameScene& scene) {
  // What a soak run reports, counted whether or not the checks pass.
  const bool shown = scene.Ui().ShowsGameOver();
  // Counts only the change from hidden to shown: a game-over screen seen in 100 calls running adds
  // one round.
  if (shown && !gameOverShown) ++roundsEnded;
  gameOverShown = shown;
  highestScore = std::max(highestScore, DataManager::Instance().CurrentScore());

  // The first failure ends the call, so the later checks neither run nor update what they
  // remember, such as the pool's peak.
  if (auto broken = CheckRings(engine, scene)) return broken;
  if (auto broken = CheckArcWidth(scene)) return broken;
  return CheckPool(scene);
}

std::optional<std::string> InvariantChecker::CheckRings(Engine& engine, const GameScene& scene) const {
  int active = 0;
  for (const auto& object : engine.scene.Objects()) {
    if (object && object->ActiveInHierarchy() && object->GetComponent<RotatingCircle>() != nullptr) ++active;
  }
  if (active > GameController::NO_ARCS)
    return std::to_string(active) + " rings active, more than " + std::to_string(GameController::NO_ARCS);

  const GameController& c = scene.Controller();
  if (!c.HasCircles()) return std::nullopt;
  const ObjectPool* pool = ObjectPool::Instance();
  if (pool == nullptr) return std::nullopt;
  // Having circles means every slot is filled, so a null slot is as wrong as a ring already
  // returned to the pool.
  for (const RotatingCircle* ring : c.Circles()) {
    if (ring == nullptr || !pool->IsSpawned(ring->Owner()))
      return std::string("a ring slot holds no ring copy in use");
  }
  return std::nullopt;
}

std::optional<std::string> InvariantChecker::CheckArcWidth(const GameScene& scene) {
  const GameController& c = scene.Controller();
  const MovingCircle* arc = c.CurrentMovingCircleArc();
  const RotatingCircle* ring = c.CurrentCircle();
  // On the menu too: the arc rides the first ring behind it. While the board animates (a
  // continue or a restart growing the arc back) tweens own both widths, and two of them on one
  // arc can even leave it unchanged for a frame.
  const bool rides = arc != nullptr && ring != nullptr && arc->Owner().Parent() == &ring->Owner() &&
                     !c.IsAnimationRunning();
  if (!rides) {
    // Forgetting the ring makes the next riding call store widths without judging them.
    lastRing = nullptr;
    return std::nullopt;
  }
  const float arcWidth = arc->CircleMesh().endAngle;
  const float ringWidth = ring->CircleMesh().endAngle;
  // A tween that changes either width writes a new value every frame until it arrives.
  const bool settled = lastRing == ring && arcWidth == lastArcWidth && ringWidth == lastRingWidth;
  lastRing = ring;
  lastArcWidth = arcWidth;
  lastRingWidth = ringWidth;
  if (!settled) return std::nullopt;
  const float gap = 360.0f - ringWidth;
  if (std::fabs(arcWidth - gap) <= ARC_WIDTH_TOLERANCE) return std::nullopt;
  return "the arc is " + std::to_string(arcWidth) + " degrees wide on a ring whose gap is " + std::to_string(gap);
}

std::optional<std::string> InvariantChecker::CheckPool(const GameScene& scene) {
  const ObjectPool* pool = ObjectPool::Instance();
  if (pool == nullptr) return std::nullopt;
  int arcCopiesInUse = 0;
  for (const ObjectPool::Stats& s : pool->GetStats()) {
    // Raised before the limit is tested, so the peak includes a count that fails.
    peakPoolCopies = std::max(peakPoolCopies, s.copies);
    if (s.copies > MAX_POOL_COPIES)
      return "the pool holds " + std::to_string(s.copies) + " copies of " + s.prefab + ", more than " +
             std::to_string(MAX_POOL_COPIES);
    if (s.prefab == "MovingCircle") arcCopiesInUse = s.inUse;
  }

  const GameController& c = scene.Controller();
  std::vector<const MovingCircle*> listed;
  for (const MovingCircle* piece : c.CutEffects()) listed.push_back(piece);
  for (const MovingCircle* piece : c.CutFlyEffects()) listed.push_back(piece);
  for (const MovingCircle* piece : listed) {
    if (piece == nullptr || !pool->IsSpawned(piece->Owner())) return std::string("a listed piece is back in the pool");
    if (piece == c.CurrentMovingCircleArc()) return std::string("the moving arc is also in a piece list");
  }
  // Sorting puts equal pointers side by side, across both lists. Duplicates must be ruled out
  // before the count below: one piece listed twice plus the arc would expect 3, hiding a third
  // copy in use that nothing lists.
  std::sort(listed.begin(), listed.end());
  if (std::adjacent_find(listed.begin(), listed.end()) != listed.end())
    return std::string("a piece is listed twice");
  const int expected = static_cast<int>(listed.size()) + (c.CurrentMovingCircleArc() != nullptr ? 1 : 0);
  if (arcCopiesInUse != expected)
    return std::to_string(arcCopiesInUse) + " arc copies in use, but the arc and the piece lists hold " +
           std::to_string(expected);
  return std::nullopt;
}

}  // namespace ovl
