// The starting board, how a ring slot is enabled and how fast it turns, and what a restart does
// to the board that was in play.

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "core/ObjectPool.h"
#include "tests/support/GameFixture.h"

namespace ovl::test {
namespace {

// Drives the whole game frame by frame through GameFixture and checks the board from outside. Most
// tests launch the game, put it in a known state either by play (Step, Miss, a restart) or by
// calling the controller directly through Inside(), then read back the rings, the arc and the
// pieces. Play moves from slot 9 downwards, one slot a drop, so the expected slot numbers follow
// from the number of drops. Random draws are checked as ranges, or by repeating the call until the
// results must differ.
class BoardSetupTest : public GameFixture {
 protected:
  // Works the radius out from its parts, so that the test comparing it with MaxRadiusIndex() does
  // not compare a value with itself. Both parts are read from the live controller.
  float ExpectedRadius() const { return C().CenterRadius() + 4.0f * C().StartArcWidth() + 11.0f; }
  // A clean drop into the current ring's gap, then wait until the next ring has settled.
  void Step() {
    TapAligned(0.0f);
    // The next drop needs the new ring at rest. A tap made while a ring is still coming in can be
    // ignored, as the restart test below shows, and the following Step would then leave the
    // current slot where it was.
    SettleBoard();
  }
  // Hangs the arc 20 degrees beyond the whole gap: nothing of it survives.
  void Miss() { TapAligned(Arc().CircleMesh().endAngle + 20.0f); }
  // From the countdown to the game-over screen, then the restart control.
  void EndRoundAndRestart() {
    Miss();
    Back();
    Frames(30);
    // A failed ASSERT in a helper leaves only the helper: the restart is not pressed, but the
    // calling test goes on and its own checks fail as well.
    ASSERT_TRUE(Ui().ShowsGameOver());
    // Returns without settling the board, so that the caller can still see the new ring coming in
    // and the old ones collapsing.
    Press("restartButton");
  }
  // Reads the piece's owner even after the piece has gone back to the pool, so it relies on the
  // pool keeping despawned objects allocated.
  bool Spawned(const MovingCircle* piece) const { return ObjectPool::Instance()->IsSpawned(piece->Owner()); }
  // Collects the rings in slot order, not in the order they were played. The result is a separate
  // vector of pointers, so a test can keep it and look at the same rings after they have been
  // hidden.
  std::vector<RotatingCircle*> ActiveRings() const {
    std::vector<RotatingCircle*> rings;
    for (RotatingCircle* ring : C().Circles()) {
      if (ring->Owner().ActiveInHierarchy()) rings.push_back(ring);
    }
    return rings;
  }
};

TEST_F(BoardSetupTest, TheStartingBoardShowsOnlySlotNine) {
  Launch();
  ASSERT_TRUE(C().HasCircles());
  // Holds addresses, so ten entries at the end prove that no two slots share a ring.
  std::set<const RotatingCircle*> distinct;
  for (int i = 0; i < GameController::NO_ARCS; ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(C().Circles()[static_cast<std::size_t>(i)], nullptr);
    distinct.insert(&Ring(i));
    EXPECT_EQ(Ring(i).Owner().Name(), "CIRCLE :: " + std::to_string(i));
    EXPECT_EQ(Ring(i).Owner().ActiveSelf(), i == 9);
  }
  EXPECT_EQ(distinct.size(), 10u);

  EXPECT_EQ(C().CurrentParentIndex(), 9);
  EXPECT_EQ(&CurrentRing(), &Ring(9));
  const RotatingCircle& ring = Ring(9);
  EXPECT_EQ(ring.Owner().LocalScale().x, 1.0f);
  EXPECT_EQ(ring.Owner().LocalScale().y, 1.0f);
  // The end angle is where the solid part stops: 360 - 280 leaves a gap of 80 degrees, the size
  // expected of the arc below.
  EXPECT_EQ(ring.CircleMesh().endAngle, 280.0f);
  EXPECT_EQ(ring.PosIndex(), 9);
  EXPECT_EQ(C().CurrentNoCircles(), 1);
  EXPECT_EQ(C().LastCircleAngle(), -1.0f);

  // One arc, exactly as large as the gap, riding slot 9 and turning behind the menu.
  EXPECT_EQ(Arc().CircleMesh().endAngle, 80.0f);
  EXPECT_EQ(Arc().Owner().Parent(), &ring.Owner());
  EXPECT_NEAR(Arc().Owner().LocalRotationZ(), 80.0f, 1e-4f);
  EXPECT_NEAR(Arc().Owner().LocalPosition().z, -1.0f, 1e-6f);  // drawn over the rings
  EXPECT_TRUE(Arc().CanRotate());
  EXPECT_EQ(Arc().M_Direction(), !ring.M_Direction());
  EXPECT_TRUE(C().IsGameOver());
  EXPECT_TRUE(C().CutEffects().empty());
  EXPECT_TRUE(C().CutFlyEffects().empty());
}

// Build() stops before the starting board exists, which lets the test clear an empty board first.
// The Frame() further down is what sets the rings and the arc up.
TEST_F(BoardSetupTest, ClearingTheBoardHidesTheCentreDisc) {
  Build();
  ASSERT_NE(C().centerCircle, nullptr);
  ASSERT_TRUE(C().centerCircle->ActiveSelf());
  // Before the set-up there are neither rings nor an arc: only the disc goes.
  Inside().ClearBoard();
  EXPECT_FALSE(C().centerCircle->ActiveSelf());
  EXPECT_FALSE(C().HasCircles());
  EXPECT_EQ(C().CurrentMovingCircleArc(), nullptr);
  // The disc is shown again so that the next check proves the set-up hides it. Left hidden by the
  // direct call above, it would pass whatever the set-up did.
  C().centerCircle->SetActive(true);
  Frame();
  // The starting board is built on a cleared one.
  EXPECT_FALSE(C().centerCircle->ActiveSelf());
  EXPECT_TRUE(C().HasCircles());
}

TEST_F(BoardSetupTest, RingsArcAndPiecesAllSitAtTheOuterRadius) {
  Launch();
  ASSERT_GT(C().CenterRadius(), 0.0f);
  ASSERT_GT(C().StartArcWidth(), 0.0f);
  EXPECT_NEAR(C().MaxRadiusIndex(), ExpectedRadius(), 1e-4f);
  StartRound();
  TapAligned(10.0f);  // a cut: one flying piece and one fill piece
  const std::vector<MovingCircle*> flying = C().CutFlyEffects();
  ASSERT_EQ(flying.size(), 1u);
  EXPECT_NEAR(flying.front()->CircleMesh().innerRadius, ExpectedRadius(), 1e-4f);
  SettleBoard();
  Step();
  Step();
  // Slot 9 from the start, one ring after the cut and one after each of the two clean drops: slots
  // 9, 8, 7 and 6.
  ASSERT_EQ(ActiveRings().size(), 4u);
  for (const RotatingCircle* ring : ActiveRings()) {
    SCOPED_TRACE(ring->Owner().Name());
    EXPECT_NEAR(ring->CircleMesh().innerRadius, ExpectedRadius(), 1e-4f);
  }
  EXPECT_NEAR(Arc().CircleMesh().innerRadius, ExpectedRadius(), 1e-4f);
  // Both kinds of drop leave a fill piece behind: one from the cut and two from the clean drops.
  ASSERT_EQ(C().CutEffects().size(), 3u);
  for (const MovingCircle* piece : C().CutEffects()) EXPECT_NEAR(piece->CircleMesh().innerRadius, ExpectedRadius(), 1e-4f);
}

TEST_F(BoardSetupTest, EnableCircleGivesTheDefaultGapUnlessAnEndAngleIsGiven) {
  Launch();
  struct Case {
    float endAngle;
    float solidEnd;
  };
  for (const Case c : {Case{-1.0f, 280.0f}, Case{0.0f, 280.0f}, Case{300.0f, 300.0f}, Case{330.0f, 330.0f}}) {
    SCOPED_TRACE(c.endAngle);
    // An end angle of zero or below asks for the default of 280. A positive one is taken as it is,
    // so 300 leaves a gap of 60 degrees and 330 one of 30.
    Inside().EnableCircle(3, C().MaxRadiusIndex(), c.endAngle, 1.0f);
    EXPECT_EQ(Ring(3).CircleMesh().endAngle, c.solidEnd);
  }
}

TEST_F(BoardSetupTest, EnableCirclePlacesTurnsAndColoursTheSlot) {
  Launch();
  const int ringsBefore = C().CurrentNoCircles();
  std::set<float> startAngles;
  std::set<bool> directions;
  // The same slot is enabled over and over, which gives the random start angle and direction
  // twelve chances to differ.
  for (int round = 0; round < 12; ++round) {
    Inside().EnableCircle(4, C().MaxRadiusIndex(), 300.0f, 1.2f);
    const RotatingCircle& ring = Ring(4);
    const GameObject& object = ring.Owner();
    ASSERT_TRUE(object.ActiveSelf());
    EXPECT_TRUE(ring.CanRotate());
    EXPECT_EQ(ring.MGameController(), &C());
    EXPECT_EQ(object.LocalScale().x, 1.2f);
    EXPECT_EQ(object.LocalScale().y, 1.2f);
    EXPECT_EQ(object.LocalPosition(), glm::vec3(0.0f));
    EXPECT_NEAR(ring.CircleMesh().innerRadius, ExpectedRadius(), 1e-4f);
    EXPECT_GE(ring.Start_Angle(), 0.0f);
    EXPECT_LE(ring.Start_Angle(), 359.0f);
    EXPECT_NEAR(object.WorldRotationZ(), ring.Start_Angle(), 1e-4f);
    startAngles.insert(ring.Start_Angle());
    directions.insert(ring.M_Direction());
    EXPECT_EQ(C().PrevCircleRotAngleSpeed(), ring.M_Angle());
    EXPECT_EQ(C().PrevCircleDirection(), ring.M_Direction());
    // The theme is read after the call, so these four checks hold only if the ring took the
    // theme's current state and the theme has not moved on since.
    EXPECT_EQ(ring.StdColor(), C().colorTheme.GetCircleColor());
    EXPECT_EQ(ring.ColorIndex(), C().colorTheme.FrontColorIndex());
    EXPECT_EQ(ring.PrevColorIndex(), C().colorTheme.PrevColorIndex());
    EXPECT_EQ(ring.ColorInterpIndex(), C().colorTheme.ColorInterIndex());
  }
  // The count goes up with each call, even though all twelve enabled the same slot.
  EXPECT_EQ(C().CurrentNoCircles(), ringsBefore + 12);
  EXPECT_GT(startAngles.size(), 1u);  // a fresh random start every time
  EXPECT_EQ(directions.size(), 2u);   // and either direction
}

TEST_F(BoardSetupTest, RingsAndArcsTurnByTheirSpeedPerSecondOfGameTime) {
  Launch();
  Inside().EnableCircle(3, C().MaxRadiusIndex(), -1.0f, 1.0f);
  RotatingCircle& ring = Ring(3);
  MovingCircle& arc = Arc();
  ring.SetM_Angle(80.0f);
  arc.SetM_Angle(30.0f);
  struct Case {
    bool counterClockwise;
    float step;
    int frames;
  };
  // Each case adds up to one second of game time (60 x 1/60, 30 x 1/30, 10 x 0.1), so the turn in
  // degrees must equal the speed whatever the frame length.
  for (const Case c : {Case{true, 1.0f / 60.0f, 60}, Case{false, 1.0f / 60.0f, 60}, Case{true, 1.0f / 30.0f, 30},
                       Case{false, 0.1f, 10}}) {
    SCOPED_TRACE(c.frames);
    ring.SetM_Direction(c.counterClockwise);
    arc.SetM_Direction(!c.counterClockwise);
    const float ringBefore = ring.Owner().LocalRotationZ();
    const float arcBefore = arc.Owner().LocalRotationZ();
    for (int i = 0; i < c.frames; ++i) {
      // The engine is stepped by hand here because the frame length changes from case to case.
      engine->BeginFrame({}, c.step);
      engine->Update();
      engine->EndFrame();
    }
    const float sign = c.counterClockwise ? 1.0f : -1.0f;
    // The remainder takes out whole turns, so an angle that wraps does no harm: from 300 to 20 at
    // +80 gives 20 - 300 - 80 = -360, which becomes 0.
    EXPECT_NEAR(std::remainder(ring.Owner().LocalRotationZ() - ringBefore - sign * 80.0f, 360.0f), 0.0f, 1e-2f);
    // The arc was set to turn the other way, hence the plus sign. Its local rotation is compared,
    // so the turning of the ring it rides does not count.
    EXPECT_NEAR(std::remainder(arc.Owner().LocalRotationZ() - arcBefore + sign * 30.0f, 360.0f), 0.0f, 1e-2f);
  }

  // Paused, only an explicit turn moves it, by one frame's worth.
  ring.SetCanRotate(false);
  ring.SetM_Direction(true);
  const float before = ring.Owner().LocalRotationZ();
  Frames(10);
  EXPECT_EQ(ring.Owner().LocalRotationZ(), before);
  ring.Rotate();
  EXPECT_NEAR(std::remainder(ring.Owner().LocalRotationZ() - before - 80.0f * DT, 360.0f), 0.0f, 1e-4f);
  ring.SetStart_Angle(90.0f);
  EXPECT_EQ(ring.Owner().LocalRotationZ(), 90.0f);
  EXPECT_EQ(ring.Start_Angle(), 90.0f);
}

TEST_F(BoardSetupTest, EachRingAndArcHasItsOwnColour) {
  Launch();
  Inside().EnableCircle(3, C().MaxRadiusIndex(), -1.0f, 1.0f);
  Inside().EnableCircle(4, C().MaxRadiusIndex(), -1.0f, 1.0f);
  ASSERT_NE(Ring(3).CircleMeshRenderer(), nullptr);
  ASSERT_NE(Ring(4).CircleMeshRenderer(), nullptr);
  // A copy taken before ring 3 is recoloured. If the two rings shared one material colour, ring 4
  // would no longer match it afterwards.
  const Color other = Ring(4).CircleMeshRenderer()->DrawColor();
  const Color red{1.0f, 0.0f, 0.0f, 1.0f};
  Ring(3).SetStdColor(red);
  EXPECT_EQ(Ring(3).StdColor(), red);
  EXPECT_EQ(Ring(3).CircleMeshRenderer()->DrawColor(), red);
  EXPECT_EQ(Ring(4).CircleMeshRenderer()->DrawColor(), other);
  // A fresh arc or piece starts white.
  GameObject& fresh = ObjectPool::Instance()->Spawn(*C().movingCircleTemplate);
  ASSERT_NE(&fresh, &Arc().Owner());
  const MovingCircle* freshPiece = fresh.GetComponent<MovingCircle>();
  ASSERT_NE(freshPiece, nullptr);
  EXPECT_EQ(freshPiece->StdColor(), Color::White());
}

TEST_F(BoardSetupTest, TheGapSwingsBetweenItsSizesUntilStopped) {
  Launch();
  Inside().EnableCircle(3, C().MaxRadiusIndex(), 280.0f, 1.0f);
  RotatingCircle& ring = Ring(3);
  ring.SetSpaceOscilationSpeed(2.0f);  // half a second a swing
  ring.OscilateSpace(300.0f);
  EXPECT_TRUE(ring.IsOscilatingSpace());
  Frames(15);
  // Fifteen frames are half of a 30-frame swing, so the end angle is midway between 280 and 300.
  EXPECT_NEAR(ring.CircleMesh().endAngle, 290.0f, 0.5f);
  float highest = 0.0f;
  // These are frames 16 to 35, which take in the peak at frame 30. The 40 frames of the next loop
  // run to frame 75 and take in the return to 280 at frame 60.
  for (int i = 0; i < 20; ++i) {
    Frame();
    highest = std::max(highest, ring.CircleMesh().endAngle);
  }
  EXPECT_NEAR(highest, 300.0f, 0.1f);
  float lowest = 360.0f;
  for (int i = 0; i < 40; ++i) {
    Frame();
    lowest = std::min(lowest, ring.CircleMesh().endAngle);
  }
  EXPECT_NEAR(lowest, 280.0f, 0.1f);  // and back
  // Ten more frames bring the swing to frame 85, between its two ends, so the stop has to freeze
  // an angle that was still changing.
  Frames(10);
  ring.StopOscilationSpace();
  EXPECT_FALSE(ring.IsOscilatingSpace());
  const float stoppedAt = ring.CircleMesh().endAngle;
  Frames(30);
  EXPECT_EQ(ring.CircleMesh().endAngle, stoppedAt);
}

TEST_F(BoardSetupTest, TheRunningRingSpeedCreepsUpToNinetyThenIsDrawnFromTheBand) {
  Launch();
  struct Case {
    float running;
    float nextLow;
    float nextHigh;
  };
  // The ring takes the running speed; then the running speed grows by 0.1..0.5 below 90, or is
  // drawn afresh from 90..100 at 90 or above.
  for (const Case c : {Case{80.0f, 80.1f, 80.5f}, Case{89.9f, 90.0f, 90.4f}, Case{90.0f, 90.0f, 100.0f},
                       Case{99.5f, 90.0f, 100.0f}}) {
    SCOPED_TRACE(c.running);
    Inside().SetCurrentCircleSpeed(c.running);
    Inside().EnableCircle(2, C().MaxRadiusIndex(), -1.0f, 1.0f);
    // The ring gets the running speed from before the call, and only then is the next one worked
    // out. The comparison is exact because the value is handed over unchanged.
    EXPECT_EQ(Ring(2).M_Angle(), c.running);
    EXPECT_GE(C().CurrentCircleSpeed(), c.nextLow - 1e-4f);
    EXPECT_LE(C().CurrentCircleSpeed(), c.nextHigh + 1e-4f);
  }

  // From 89.9: that ring, then one in [90, 90.4], then every ring in [90, 100].
  Inside().SetCurrentCircleSpeed(89.9f);
  Inside().EnableCircle(2, C().MaxRadiusIndex(), -1.0f, 1.0f);
  EXPECT_EQ(Ring(2).M_Angle(), 89.9f);
  Inside().EnableCircle(3, C().MaxRadiusIndex(), -1.0f, 1.0f);
  EXPECT_GE(Ring(3).M_Angle(), 90.0f - 1e-4f);
  EXPECT_LE(Ring(3).M_Angle(), 90.4f + 1e-4f);
  std::set<float> speeds;
  for (int i = 0; i < 20; ++i) {
    Inside().EnableCircle(4, C().MaxRadiusIndex(), -1.0f, 1.0f);
    EXPECT_GE(Ring(4).M_Angle(), 90.0f);
    EXPECT_LE(Ring(4).M_Angle(), 100.0f);
    speeds.insert(Ring(4).M_Angle());
  }
  EXPECT_GT(speeds.size(), 10u);

  // At exactly 90 the next running speed is a fresh draw from the whole band, not a creep.
  float highest = 0.0f;
  for (int i = 0; i < 20; ++i) {
    Inside().SetCurrentCircleSpeed(90.0f);
    Inside().EnableCircle(4, C().MaxRadiusIndex(), -1.0f, 1.0f);
    highest = std::max(highest, C().CurrentCircleSpeed());
  }
  // Creeping on from 90 could reach 90.5 at most, so one value above that among the twenty shows a
  // draw from the whole band.
  EXPECT_GT(highest, 90.5f);
}

TEST_F(BoardSetupTest, InPlayEachNewRingTurnsALittleFasterThanTheOneBefore) {
  Launch();
  EXPECT_EQ(Ring(9).M_Angle(), 80.0f);
  StartRound();
  for (int slot = 8; slot >= 5; --slot) {
    SCOPED_TRACE(slot);
    Step();
    ASSERT_EQ(C().CurrentParentIndex(), slot);
    // Compares neighbours on the board: the ring one slot up is the previous one, and it still
    // holds the speed it was given when it came in.
    const float step = Ring(slot).M_Angle() - Ring(slot + 1).M_Angle();
    EXPECT_GE(step, 0.1f - 1e-4f);
    EXPECT_LE(step, 0.5f + 1e-4f);
  }
}

TEST_F(BoardSetupTest, TheArcTurnsAgainstItsRingAndSpeedsUpRingByRing) {
  Launch();
  // The arc's speed is added to its ring's: 80 + 66 = 146. The running arc speed has then already
  // grown for the next ring, to between 66.1 and 66.5.
  EXPECT_EQ(Arc().M_Angle(), Ring(9).M_Angle() + 66.0f);
  EXPECT_GE(C().CurrentArcSpeed(), 66.1f - 1e-4f);
  EXPECT_LE(C().CurrentArcSpeed(), 66.5f + 1e-4f);
  StartRound();
  struct Case {
    float running;  // 0: leave it as play made it
    float nextLow;
    float nextHigh;
  };
  // Below 80 the running arc speed grows by 0.1..0.5 with each ring; from 80 on it is drawn
  // from 80..90.
  for (const Case c : {Case{0.0f, 0.1f, 0.5f}, Case{79.9f, 80.0f, 80.4f}, Case{80.0f, 80.0f, 90.0f},
                       Case{88.0f, 80.0f, 90.0f}}) {
    SCOPED_TRACE(c.running);
    if (c.running > 0.0f) Inside().SetCurrentArcSpeed(c.running);
    // Read before the drop, because the drop hands this value to the new arc and replaces it with
    // the next one.
    const float running = C().CurrentArcSpeed();
    Step();
    const RotatingCircle& ring = CurrentRing();
    EXPECT_EQ(Arc().M_Angle(), ring.M_Angle() + running);
    EXPECT_EQ(Arc().M_Direction(), !ring.M_Direction());
    EXPECT_TRUE(Arc().CanRotate());
    // In the first case the running speed is whatever play made it, so its growth is checked
    // against 0.1..0.5. The other cases start from a known speed and check the new value itself.
    const float next = c.running > 0.0f ? C().CurrentArcSpeed() : C().CurrentArcSpeed() - running;
    EXPECT_GE(next, c.nextLow - 1e-4f);
    EXPECT_LE(next, c.nextHigh + 1e-4f);
  }
}

TEST_F(BoardSetupTest, TutorialRingsTurnAtEightyOnlyWhenTheTutorialTurnsThem) {
  Launch();
  // Any value other than 80 would do: it shows that tutorial rings do not take the running speed,
  // and the last check that they do not advance it either.
  Inside().SetCurrentCircleSpeed(88.0f);
  Press("helpButton");
  ASSERT_TRUE(C().IsTutorial());
  for (int slot = 5; slot <= 7; ++slot) {
    Inside().EnableCircle(slot, C().MaxRadiusIndex(), -1.0f, 1.0f);
    EXPECT_EQ(Ring(slot).M_Angle(), 80.0f);
    EXPECT_FALSE(Ring(slot).CanRotate());
  }
  EXPECT_EQ(C().CurrentCircleSpeed(), 88.0f);
}

// One restart: the clean drops made first, the slot they must lead to, and the slot the restart
// must take. Slots count down and wrap from 0 to 9, so nine drops from slot 9 end on 0 and the
// restart goes to 9.
struct RestartSlotCase {
  int steps;
  int currentBefore;
  int currentAfter;
};

// The base fixture already derives from the test class, so only the parameter interface is added.
// TestWithParam would bring in a second test base.
class RestartSlotTest : public BoardSetupTest, public ::testing::WithParamInterface<RestartSlotCase> {};

TEST_P(RestartSlotTest, ARestartTakesTheSlotAfterTheCurrentOne) {
  const RestartSlotCase c = GetParam();
  Launch();
  StartRound();
  for (int i = 0; i < c.steps; ++i) Step();
  ASSERT_EQ(C().CurrentParentIndex(), c.currentBefore);
  EndRoundAndRestart();
  EXPECT_EQ(C().CurrentParentIndex(), c.currentAfter);
  const RotatingCircle& ring = Ring(c.currentAfter);
  EXPECT_TRUE(ring.Owner().ActiveSelf());
  EXPECT_EQ(ring.PosIndex(), 9);
  EXPECT_EQ(ring.CircleMesh().endAngle, 280.0f);
  EXPECT_EQ(ring.M_Angle(), 80.0f);
  // Must be read before the board settles, since the scale is exactly 1 by then.
  EXPECT_GT(ring.Owner().LocalScale().x, 1.1f);  // comes in from 1.2
  // Matters most when the restart wraps to slot 9, which the old round already used and left a
  // fill piece on: the reused ring must start without it.
  EXPECT_TRUE(C().PiecesOn(ring).empty());
  SettleBoard();
  Frames(10);
  // Only the new ring is left on the board.
  ASSERT_EQ(ActiveRings().size(), 1u);
  EXPECT_EQ(ActiveRings().front(), &ring);
  EXPECT_EQ(ring.Owner().LocalScale().x, 1.0f);
  EXPECT_EQ(Arc().Owner().Parent(), &ring.Owner());
  EXPECT_EQ(Arc().CircleMesh().endAngle, 80.0f);
}

// The slot before the restart names each case. It has to differ between cases, because the
// framework needs unique test names.
INSTANTIATE_TEST_SUITE_P(FromSlot, RestartSlotTest,
                         ::testing::Values(RestartSlotCase{9, 0, 9}, RestartSlotCase{4, 5, 4}, RestartSlotCase{0, 9, 8}),
                         [](const ::testing::TestParamInfo<RestartSlotCase>& p) { return "From" + std::to_string(p.param.currentBefore); });

TEST_F(BoardSetupTest, ARestartCollapsesTheOldBoardAndStartsFromZero) {
  Launch();
  StartRound();
  TapAligned(10.0f);  // a cut leaves a fill piece on slot 9
  SettleBoard();
  Step();  // a clean drop leaves one on slot 8
  ASSERT_EQ(Data().CurrentScore(), 2);
  // Both lists are copied before the restart empties or hides what they refer to. They hold the
  // rings of slots 9, 8 and 7 and the two fill pieces.
  std::vector<RotatingCircle*> oldRings = ActiveRings();
  std::vector<MovingCircle*> oldPieces = C().CutEffects();
  Miss();
  ASSERT_EQ(C().CutFlyEffects().size(), 1u);
  const MovingCircle* flying = C().CutFlyEffects().front();  // the missed arc, still in flight
  Back();
  ASSERT_TRUE(Ui().ShowsGameOver());
  ASSERT_EQ(oldRings.size(), 3u);
  ASSERT_EQ(oldPieces.size(), 2u);
  std::vector<float> startScales;
  std::vector<float> startDistances;
  for (const RotatingCircle* ring : oldRings) {
    startScales.push_back(ring->Owner().LocalScale().x);
    startDistances.push_back(ColorTheme::ColorDistance(ring->StdColor(), Color::Black()));
  }
  const std::string scoreBefore = Ui().hudElements.scoreText->Text();
  ASSERT_EQ(scoreBefore, "2");

  // Taken before the press, so that sounds started by the press itself are included.
  const std::uint64_t restartFrame = FrameCount();
  Press("restartButton");
  const std::vector<std::string> restartSounds = AudioSince(restartFrame);
  EXPECT_NE(std::find(restartSounds.begin(), restartSounds.end(), "RePlayGameMusic"), restartSounds.end());
  EXPECT_FALSE(C().IsGameOver());
  EXPECT_TRUE(C().IsAnimationRunning());
  EXPECT_TRUE(C().CutFlyEffects().empty());
  // The flying piece goes back to the pool at once, while the old rings stay on the board and
  // shrink. The fill pieces are checked only once the collapse is over.
  EXPECT_FALSE(Spawned(flying));
  const int current = C().CurrentParentIndex();
  // The old round reached slot 7, so the restart takes slot 6 and does not go back to 9.
  EXPECT_EQ(current, 6);

  // A tap while the new ring comes in plays nothing.
  const std::uint64_t frame = FrameCount();
  const int interp = C().colorTheme.ColorInterIndex();
  Tap();
  EXPECT_EQ(C().CurrentParentIndex(), current);
  EXPECT_EQ(C().colorTheme.ColorInterIndex(), interp);
  EXPECT_TRUE(AudioSince(frame).empty());

  // Half-way the old rings are smaller and darker, but still there.
  for (std::size_t i = 0; i < oldRings.size(); ++i) {
    SCOPED_TRACE(oldRings[i]->Owner().Name());
    const float scale = oldRings[i]->Owner().LocalScale().x;
    EXPECT_GT(scale, 0.0f);
    EXPECT_LT(scale, startScales[i]);
    EXPECT_LT(ColorTheme::ColorDistance(oldRings[i]->StdColor(), Color::Black()), startDistances[i]);
    EXPECT_TRUE(oldRings[i]->Owner().ActiveSelf());
  }

  // The HUD hides, then comes back showing the new round's 0.
  EXPECT_EQ(Ui().hudElements.scoreText->Text(), scoreBefore);
  int frames = 0;
  // The limit turns a HUD that does not come back into a failed check instead of an endless loop.
  while (!Ui().hudElements.isShowing && frames < 120) {
    Frame();
    ++frames;
  }
  ASSERT_TRUE(Ui().hudElements.isShowing);
  EXPECT_EQ(Ui().hudElements.scoreText->Text(), "0");
  EXPECT_EQ(Data().CurrentScore(), 0);

  SettleBoard();
  Frames(5);
  EXPECT_FALSE(C().IsAnimationRunning());
  for (const RotatingCircle* ring : oldRings) {
    SCOPED_TRACE(ring->Owner().Name());
    EXPECT_FALSE(ring->Owner().ActiveSelf());
    EXPECT_EQ(ring->Owner().LocalScale().x, 0.0f);
    EXPECT_LT(ColorTheme::ColorDistance(ring->StdColor(), Color::Black()), 1e-3f);
    // The old rings fade to opaque black and disappear by scale and by being switched off, not by
    // becoming transparent.
    EXPECT_NEAR(ring->StdColor().a, 1.0f, 1e-3f);
  }
  EXPECT_TRUE(C().CutEffects().empty());
  for (const MovingCircle* piece : oldPieces) EXPECT_FALSE(Spawned(piece));
  EXPECT_EQ(Arc().CircleMesh().endAngle, 80.0f);
  EXPECT_EQ(Arc().Owner().Parent(), &Ring(current).Owner());

  // Taps play again once the new ring has settled.
  TapAligned(0.0f);
  // One clean drop from a score of zero gives 1, which shows both that the tap counted and that
  // the old 2 is gone.
  EXPECT_EQ(Data().CurrentScore(), 1);
}

TEST_F(BoardSetupTest, ARestartIntoTheTutorialLeavesTheHudAlone) {
  Launch();
  StartRound();
  Step();
  Step();
  Miss();
  Back();
  Frames(30);
  ASSERT_TRUE(Ui().ShowsGameOver());
  // Checked first, so that the hidden HUD further down is known to be the work of the restart.
  ASSERT_TRUE(Ui().hudElements.isShowing);
  // Called directly because the argument, not the restart button, is what sends the new round into
  // the tutorial.
  Inside().RestartGame(true);
  EXPECT_TRUE(C().IsTutorial());
  EXPECT_EQ(C().CurrentParentIndex(), 6);
  Frames(90);
  // Nothing brings the HUD back or resets the score behind it while the tutorial runs.
  EXPECT_TRUE(C().IsTutorial());
  EXPECT_FALSE(Ui().hudElements.isShowing);
  // Two clean drops made this score. It stays because the reset to 0 seen in an ordinary restart
  // does not happen here.
  EXPECT_EQ(Data().CurrentScore(), 2);
  EXPECT_EQ(Ui().hudElements.scoreText->Text(), "2");
}

}  // namespace
}  // namespace ovl::test
