// The soak run's two parts: the monkey that plays carelessly, and the checker of the game's
// invariants, which must see each kind of fault a soak is there to find.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "app/Invariants.h"
#include "app/Monkey.h"
#include "core/ObjectPool.h"
#include "geometry/BuildCircleMesh.h"
#include "tests/support/GameFixture.h"

namespace ovl::test {
namespace {

std::vector<MonkeyEvent> Events(std::uint64_t seed, int frames, const std::map<std::string, GameObject*>& controls,
                                double rate = 20.0) {
  Monkey monkey(rate, seed);
  std::vector<MonkeyEvent> events;
  for (int f = 0; f < frames; ++f) {
    if (auto e = monkey.Next(1.0 / 60.0, 90, 160, controls)) events.push_back(*e);
  }
  return events;
}

std::string Describe(const std::vector<MonkeyEvent>& events) {
  std::string text;
  for (const MonkeyEvent& e : events)
    text += std::to_string(static_cast<int>(e.kind)) + e.control + std::to_string(e.position.x) + "," +
            std::to_string(e.position.y) + ";";
  return text;
}

TEST(MonkeyTest, TheSameSeedGivesTheSameEventsAndAnotherSeedOthers) {
  const std::map<std::string, GameObject*> controls = {{"playButton", nullptr}, {"soundButton", nullptr}};
  EXPECT_EQ(Describe(Events(3, 2000, controls)), Describe(Events(3, 2000, controls)));
  EXPECT_NE(Describe(Events(3, 2000, controls)), Describe(Events(4, 2000, controls)));
}

TEST(MonkeyTest, TapsLieOnTheScreenAndEveryControlOfTheMapIsPressedWithABackNowAndThen) {
  // A name no scene has yet: the monkey takes the names from the map it is given.
  const std::map<std::string, GameObject*> controls = {
      {"playButton", nullptr}, {"restartButton", nullptr}, {"aControlAddedLater", nullptr}};
  const std::vector<MonkeyEvent> events = Events(11, 60 * 600, controls);
  std::set<std::string> pressed;
  int taps = 0;
  int backs = 0;
  for (const MonkeyEvent& e : events) {
    if (e.kind == MonkeyEvent::Kind::Press) pressed.insert(e.control);
    if (e.kind == MonkeyEvent::Kind::Back) ++backs;
    if (e.kind != MonkeyEvent::Kind::Tap) continue;
    ++taps;
    EXPECT_GE(e.position.x, 0.0f);
    EXPECT_LT(e.position.x, 90.0f);
    EXPECT_GE(e.position.y, 0.0f);
    EXPECT_LT(e.position.y, 160.0f);
  }
  EXPECT_EQ(pressed, (std::set<std::string>{"playButton", "restartButton", "aControlAddedLater"}));
  EXPECT_GT(backs, 0);
  EXPECT_LT(backs, taps / 10) << "the back key quits from the menu, so it stays rare";
  // 20 a second for ten minutes: 12000 expected, at most one a frame.
  EXPECT_GT(events.size(), 10000u);
  EXPECT_LT(events.size(), 14000u);
}

class InvariantTest : public GameFixture {
 protected:
  // Checks after each of `count` frames; the first broken invariant, or "" when all held.
  std::string CheckFrames(int count) {
    for (int i = 0; i < count; ++i) {
      Frame();
      if (auto broken = checker.Check(*engine, *scene)) return *broken;
    }
    return "";
  }
  InvariantChecker checker;
};

TEST_F(InvariantTest, ARoundOfCleanAndCuttingTapsKeepsEveryInvariant) {
  Launch();
  StartRound();
  for (const float offset : {0.0f, 10.0f, -12.0f, 0.0f, 0.0f, 0.0f, 30.0f}) {
    TapAligned(offset);
    EXPECT_EQ(CheckFrames(40), "") << "after a tap " << offset << " degrees off";
  }
  EXPECT_EQ(checker.HighestScore(), 7);
}

TEST_F(InvariantTest, AnArcWiderThanItsGapIsCaughtOnceItHasSettled) {
  Launch();
  ASSERT_EQ(CheckFrames(5), "");
  Arc().CircleMesh().endAngle += 1.0f;
  // The frame it changes could be a tween's; from the next one on it is a fault.
  const std::string broken = CheckFrames(2);
  EXPECT_NE(broken.find("degrees wide on a ring whose gap is"), std::string::npos) << broken;
}

TEST_F(InvariantTest, ACopyInUseThatNoListHoldsIsCaught) {
  Launch();
  ASSERT_EQ(CheckFrames(2), "");
  ObjectPool::Instance()->Spawn(*C().movingCircleTemplate);
  const std::string broken = CheckFrames(1);
  EXPECT_NE(broken.find("arc copies in use"), std::string::npos) << broken;
}

TEST_F(InvariantTest, APieceListedButBackInThePoolIsCaught) {
  Launch();
  StartRound();
  TapAligned(0.0f);
  ASSERT_EQ(CheckFrames(40), "");
  ASSERT_FALSE(C().CutEffects().empty());
  ObjectPool::Instance()->Despawn(C().CutEffects().front());
  const std::string broken = CheckFrames(1);
  EXPECT_NE(broken.find("back in the pool"), std::string::npos) << broken;
}

TEST_F(InvariantTest, APieceHandedOutAgainBehindTheControllersBackIsNoLongerListedAsItself) {
  Launch();
  StartRound();
  TapAligned(0.0f);
  ASSERT_EQ(CheckFrames(40), "");
  ASSERT_FALSE(C().CutEffects().empty());
  MovingCircle* listed = C().CutEffects().front();
  ObjectPool& pool = *ObjectPool::Instance();
  pool.Despawn(listed->Owner());
  // Free copies are handed out in the pool's order: take them until the listed one comes back.
  GameObject* reused = nullptr;
  for (int i = 0; i < 64 && reused != &listed->Owner(); ++i) reused = &pool.Spawn(*C().movingCircleTemplate);
  ASSERT_EQ(reused, &listed->Owner());
  ASSERT_TRUE(pool.IsSpawned(listed->Owner())) << "in use again, by someone else";

  EXPECT_EQ(C().CutEffects().front(), nullptr) << "the list's copy has gone, whatever the object does now";
  for (int slot = 0; slot < GameController::NO_ARCS; ++slot) {
    for (const MovingCircle* piece : C().PiecesOn(Ring(slot))) EXPECT_NE(piece, listed) << "slot " << slot;
  }
  const std::string broken = CheckFrames(1);
  EXPECT_NE(broken.find("back in the pool"), std::string::npos) << broken;
}

TEST_F(InvariantTest, AnEleventhActiveRingIsCaught) {
  Launch();
  ObjectPool::Instance()->Spawn(*C().circleTemplate);  // active, and in no slot
  for (int i = 0; i < GameController::NO_ARCS; ++i) Ring(i).Owner().SetActive(true);
  const std::string broken = CheckFrames(1);
  EXPECT_NE(broken.find("11 rings active"), std::string::npos) << broken;
}

TEST_F(InvariantTest, APoolPastItsBoundIsCaught) {
  Launch();
  ASSERT_EQ(CheckFrames(2), "");
  // Copies that leak out of play, never returned: inactive, so only the bound can tell.
  for (int i = 0; i < MAX_POOL_COPIES; ++i) ObjectPool::Instance()->Spawn(*C().circleTemplate).SetActive(false);
  const std::string broken = CheckFrames(1);
  EXPECT_NE(broken.find("copies of Circle, more than 64"), std::string::npos) << broken;
}

}  // namespace
}  // namespace ovl::test
