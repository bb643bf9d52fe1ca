// A round from the first tap to its end: which taps play, the ring cycle, the continue countdown
// and its three exits, and what is saved when the round is over.

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "core/ObjectPool.h"
#include "data/PlayerDataCodec.h"
#include "engine/Files.h"
#include "tests/support/GameFixture.h"

namespace ovl::test {
namespace {

class GameFlowTest : public GameFixture {
 protected:
  void Step() {
    TapAligned(0.0f);
    SettleBoard();
  }
  // Hangs the arc 20 degrees beyond the whole gap: nothing of it survives.
  void AlignMiss() { AlignArc(Arc().CircleMesh().endAngle + 20.0f); }
  void Miss() {
    AlignMiss();
    Tap();
  }
  // Records every continue decision the screens raise.
  void ListenForDecisions() {
    Ui().continueDecisionEvent.AddListener([this](bool value) { decisions.push_back(value); });
  }
  std::tuple<int, int, int> Theme() const {
    const ColorTheme& theme = C().colorTheme;
    return {theme.PrevColorIndex(), theme.FrontColorIndex(), theme.ColorInterIndex()};
  }
  int TopScoreOnDisk() const {
    const auto bytes = ReadFileBytes(Data().FileKeyPath());
    if (!bytes) return -1;
    const auto result = DecodePlayerData(*bytes);
    return result ? result->TopScore() : -1;
  }
  bool Spawned(const MovingCircle* piece) const { return ObjectPool::Instance()->IsSpawned(piece->Owner()); }
  int ActiveRingCount() const {
    return static_cast<int>(std::count_if(C().Circles().begin(), C().Circles().end(),
                                          [](const RotatingCircle* r) { return r->Owner().ActiveInHierarchy(); }));
  }
  static bool Contains(const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
  }
  // Runs frames until the board has stopped animating; returns the game time it stopped at.
  double RunUntilSettled(int limit = 120) {
    for (int i = 0; i < limit && C().IsAnimationRunning(); ++i) Frame();
    return Now();
  }

  std::vector<bool> decisions;
  // A point on the screen away from every control of the countdown.
  const glm::vec2 clearOfControls{100.0f, 300.0f};
};

TEST_F(GameFlowTest, ATapWhileTheBoardAnimatesChangesNothing) {
  Launch();
  StartRound();
  TapAligned(0.0f);
  ASSERT_TRUE(C().IsAnimationRunning());
  const auto theme = Theme();
  const int index = C().CurrentParentIndex();
  const std::size_t pieces = C().CutEffects().size();
  const std::uint64_t frame = FrameCount();
  AlignArc(30.0f);  // would be a cut if it were tested
  Tap();
  EXPECT_EQ(Theme(), theme);
  EXPECT_EQ(Data().CurrentScore(), 1);
  EXPECT_EQ(C().CurrentParentIndex(), index);
  EXPECT_EQ(C().CutEffects().size(), pieces);
  EXPECT_TRUE(C().CutFlyEffects().empty());
  EXPECT_EQ(Arc().CircleMesh().endAngle, 80.0f);
  EXPECT_TRUE(AudioSince(frame).empty());
}

TEST_F(GameFlowTest, TapsDuringTheCountdownAndOnTheGameOverScreenChangeNothing) {
  Launch();
  StartRound();
  Step();
  Miss();
  ASSERT_TRUE(C().IsContinue());
  auto theme = Theme();
  std::uint64_t frame = FrameCount();
  TapAt(clearOfControls);
  EXPECT_FALSE(engine->uiPointer.pointerOverUi);
  EXPECT_TRUE(C().IsContinue());
  EXPECT_TRUE(Ui().ShowsContinue());
  EXPECT_EQ(Theme(), theme);
  EXPECT_EQ(Data().CurrentScore(), 1);
  EXPECT_EQ(C().CurrentParentIndex(), 8);
  EXPECT_TRUE(AudioSince(frame).empty());

  Back();
  ASSERT_TRUE(Ui().ShowsGameOver());
  theme = Theme();
  frame = FrameCount();
  Inside().OnFingerTap();
  EXPECT_EQ(Theme(), theme);
  EXPECT_TRUE(C().IsGameOver());
  EXPECT_EQ(C().CurrentParentIndex(), 8);
  EXPECT_TRUE(AudioSince(frame).empty());

  // A finger's tap in the first half second of the screen is a late tap meant for the board:
  // the restart control lets it pass.
  TapAt(clearOfControls);
  EXPECT_EQ(C().CurrentParentIndex(), 8);
  EXPECT_TRUE(C().IsGameOver());
  Frames(30);
  // After that a real tap there is the restart control's alone: one restart, and no tap played on top.
  TapAt(clearOfControls);
  EXPECT_EQ(C().CurrentParentIndex(), 7);
  EXPECT_EQ(C().colorTheme.ColorInterIndex(), 0);
  EXPECT_TRUE(C().IsAnimationRunning());
}

TEST_F(GameFlowTest, AMissStepsTheThemeButLeavesTheBoardFrozen) {
  Launch();
  StartRound();
  Step();
  const auto theme = Theme();
  const int rings = ActiveRingCount();
  const float outerScale = Ring(9).Owner().LocalScale().x;
  const std::uint64_t frame = FrameCount();
  Miss();
  EXPECT_NE(Theme(), theme);
  EXPECT_EQ(Data().CurrentScore(), 1);
  EXPECT_EQ(C().CurrentParentIndex(), 8);
  EXPECT_FALSE(C().IsAnimationRunning());
  EXPECT_EQ(Arc().CircleMesh().endAngle, 0.0f);
  EXPECT_FALSE(Arc().CanRotate());
  ASSERT_NE(Arc().Owner().Parent(), nullptr);
  EXPECT_EQ(Arc().Owner().Parent()->Name(), "Circles Container");
  const std::vector<std::string> sounds = AudioSince(frame);
  EXPECT_FALSE(Contains(sounds, "IncreasePitch"));
  EXPECT_FALSE(Contains(sounds, "PlayGrowing"));

  const float arcAngle = Arc().Owner().WorldRotationZ();
  const float ringAngle = CurrentRing().Owner().WorldRotationZ();
  Frames(30);
  EXPECT_EQ(ActiveRingCount(), rings);
  EXPECT_EQ(Ring(9).Owner().LocalScale().x, outerScale);
  EXPECT_EQ(CurrentRing().Owner().LocalScale().x, 1.0f);
  EXPECT_EQ(Arc().Owner().WorldRotationZ(), arcAngle);
  EXPECT_EQ(CurrentRing().Owner().WorldRotationZ(), ringAngle);
  for (const RotatingCircle* ring : C().Circles()) EXPECT_FALSE(ring->CanRotate());
}

TEST_F(GameFlowTest, EachStepShrinksEveryOtherRingOneRingWidthInwards) {
  Launch();
  StartRound();
  // The outer ring: inner radius 32, width 4.
  ASSERT_EQ(Ring(9).CircleMesh().innerRadius, 32.0f);
  ASSERT_EQ(Ring(9).CircleMesh().circleWidth, 4.0f);
  TapAligned(0.0f);
  // The new ring comes in from 1.2 with the gap that survived.
  EXPECT_GT(Ring(8).Owner().LocalScale().x, 1.1f);
  EXPECT_EQ(Ring(8).CircleMesh().endAngle, 280.0f);
  EXPECT_EQ(Ring(8).PosIndex(), 9);
  EXPECT_EQ(Ring(9).PosIndex(), 8);
  SettleBoard();
  Frames(5);
  // One step inwards: 1.008 x 32 / 36 (a ring's width in, and the spacing's slight overlap).
  EXPECT_NEAR(Ring(9).Owner().LocalScale().x, 0.896f, 1e-4f);
  EXPECT_EQ(Ring(8).Owner().LocalScale().x, 1.0f);

  TapAligned(0.0f);
  SettleBoard();
  Frames(5);
  // Two steps: (0.896 + 0.008) x 32 / 36.
  EXPECT_NEAR(Ring(9).Owner().LocalScale().x, 0.80356f, 1e-4f);
  EXPECT_NEAR(Ring(8).Owner().LocalScale().x, 0.896f, 1e-4f);
  EXPECT_EQ(Ring(7).Owner().LocalScale().x, 1.0f);

  // Rings darken one position per step; their fill pieces stay one position ahead.
  const ColorTheme& theme = C().colorTheme;
  for (const auto& [slot, position] : {std::pair{9, 7}, std::pair{8, 8}}) {
    SCOPED_TRACE(slot);
    const RotatingCircle& ring = Ring(slot);
    EXPECT_EQ(ring.PosIndex(), position);
    const Color ringColor =
        theme.GetColorFromIndex(ring.PrevColorIndex(), ring.ColorIndex(), ring.ColorInterpIndex(), ring.PosIndex());
    const Color pieceColor = theme.GetColorFromIndex(ring.PrevColorIndex(), ring.ColorIndex(), ring.ColorInterpIndex(),
                                                     ring.PosIndex() - 1);
    EXPECT_LT(ColorTheme::ColorDistance(ring.StdColor(), ringColor), 1e-3f);
    const std::vector<MovingCircle*> pieces = C().PiecesOn(ring);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_LT(ColorTheme::ColorDistance(pieces.front()->StdColor(), pieceColor), 1e-3f);
  }
}

TEST_F(GameFlowTest, TheTenthStepReusesSlotNineWithoutItsOldPieces) {
  Launch();
  StartRound();
  Step();
  const std::vector<MovingCircle*> oldPieces = C().PiecesOn(Ring(9));
  ASSERT_EQ(oldPieces.size(), 1u);
  for (int expected = 7; expected >= 0; --expected) {
    Step();
    ASSERT_EQ(C().CurrentParentIndex(), expected);
    EXPECT_FALSE(C().HasCenter());
  }
  EXPECT_EQ(ActiveRingCount(), 10);
  EXPECT_EQ(C().PiecesOn(Ring(9)), oldPieces);

  TapAligned(0.0f);
  EXPECT_EQ(C().CurrentParentIndex(), 9);
  EXPECT_TRUE(C().HasCenter());
  EXPECT_EQ(Data().CurrentScore(), 10);
  // Slot 9 comes back as the new outer ring, bare.
  EXPECT_TRUE(C().PiecesOn(Ring(9)).empty());
  for (const MovingCircle* piece : oldPieces) EXPECT_FALSE(Spawned(piece));
  EXPECT_GT(Ring(9).Owner().LocalScale().x, 1.1f);
  EXPECT_EQ(Ring(9).PosIndex(), 9);

  // From now on every reused slot loses its pieces first.
  SettleBoard();
  ASSERT_EQ(C().PiecesOn(Ring(8)).size(), 1u);
  TapAligned(0.0f);
  EXPECT_EQ(C().CurrentParentIndex(), 8);
  EXPECT_TRUE(C().PiecesOn(Ring(8)).empty());
  EXPECT_EQ(C().PiecesOn(Ring(9)).size(), 1u);
}

// The countdown at a frame step of 1/60 s, and at a fine one that tells 0.696 s from 0.7 s.
class CountdownTest : public GameFlowTest, public ::testing::WithParamInterface<double> {
 protected:
  void StepFrame(const FrameInput& input = {}) {
    engine->BeginFrame(input, static_cast<float>(GetParam()));
    engine->Update();
    engine->EndFrame();
  }
};

TEST_P(CountdownTest, TheCountdownShowsFiveToZeroEachForItsFullTime) {
  const double step = static_cast<float>(GetParam());
  Launch();
  StartRound();
  ListenForDecisions();
  AlignMiss();
  FrameInput down;
  down.pointerDown = true;
  down.pointerHeld = true;
  down.pointerPosition = {540.0f, 960.0f};
  const std::uint64_t missFrame = FrameCount();
  StepFrame(down);
  const double start = Now();
  ASSERT_TRUE(C().IsContinue());
  // The round waits: music paused, the timer ticking, the HUD out of the way.
  const std::vector<std::string> sounds = AudioSince(missFrame);
  EXPECT_TRUE(Contains(sounds, "PauseGameMusic"));
  EXPECT_TRUE(Contains(sounds, "PlayTimer"));
  EXPECT_FALSE(Contains(sounds, "StopGameMusic"));
  EXPECT_FALSE(Ui().hudElements.isShowing);
  EXPECT_TRUE(Ui().ShowsContinue());
  EXPECT_EQ(C().NoTries(), 1);

  std::vector<std::pair<std::string, double>> shown{{Ui().continueElements.timerText->Text(), start}};
  double end = -1.0;
  const int limit = static_cast<int>(5.0 / step);
  for (int i = 0; i < limit && end < 0.0; ++i) {
    StepFrame();
    if (!C().IsContinue()) end = Now();
    const std::string& text = Ui().continueElements.timerText->Text();
    if (text != shown.back().first) shown.emplace_back(text, Now());
  }
  ASSERT_GE(end, 0.0);
  const std::vector<std::string> expected{"5", "4", "3", "2", "1", "0"};
  ASSERT_EQ(shown.size(), expected.size());
  constexpr double SHOWN_FOR = GameUI::TIMER_STEP_SECONDS;
  ASSERT_EQ(SHOWN_FOR, 0.696);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE(shown[i].first);
    EXPECT_EQ(shown[i].first, expected[i]);
    // Each digit goes in the first frame after it has been up for 0.696 s of game time, 0 too.
    const double until = i + 1 < shown.size() ? shown[i + 1].second : end;
    EXPECT_GE(until - shown[i].second, SHOWN_FOR - 1e-9);
    EXPECT_LT(until - shown[i].second, SHOWN_FOR + step);
  }
  // 6 x 0.696 = 4.176 s, each digit rounded up to a whole frame.
  EXPECT_GE(end - start, 6 * SHOWN_FOR - 1e-9);
  EXPECT_LT(end - start, 6 * (SHOWN_FOR + step));
  EXPECT_EQ(decisions, std::vector<bool>{false});
  EXPECT_TRUE(Ui().ShowsGameOver());
  EXPECT_FALSE(Ui().ShowsContinue());
  EXPECT_FALSE(Ui().TimerRunning());
  EXPECT_TRUE(Contains(AudioSince(missFrame), "StopTimer"));
}

INSTANTIATE_TEST_SUITE_P(FrameSteps, CountdownTest, ::testing::Values(1.0 / 60.0, 1.0 / 400.0),
                         [](const ::testing::TestParamInfo<double>& p) {
                           return "Fps" + std::to_string(static_cast<int>(std::lround(1.0 / p.param)));
                         });

// When the countdown runs out, the timer is stopped and the continue screen put away before
// the decision goes out, so whoever hears "no continue" already sees the countdown gone.
TEST_F(GameFlowTest, TheCountdownIsPutAwayBeforeItsEndIsAnnounced) {
  Launch();
  StartRound();
  const GameObject* largeButton = Ui().continueElements.continueLargeButton;
  ASSERT_NE(largeButton, nullptr);
  struct Seen {
    bool showsContinue;
    bool largeButtonActive;
    bool timerRunning;
    bool timerSoundStopped;
  };
  std::vector<Seen> seen;
  const std::uint64_t missFrame = FrameCount();
  Ui().continueDecisionEvent.AddListener([&](bool value) {
    if (value) return;
    seen.push_back({Ui().ShowsContinue(), largeButton->ActiveSelf(), Ui().TimerRunning(),
                    Contains(AudioSince(missFrame), "StopTimer")});
  });
  Miss();
  ASSERT_TRUE(C().IsContinue());
  ASSERT_TRUE(Ui().TimerRunning());
  ASSERT_TRUE(largeButton->ActiveSelf());
  for (int i = 0; i < 300 && seen.empty(); ++i) Frame();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_FALSE(seen[0].showsContinue);
  EXPECT_FALSE(seen[0].largeButtonActive);
  EXPECT_FALSE(seen[0].timerRunning);
  EXPECT_TRUE(seen[0].timerSoundStopped);
}

TEST_F(GameFlowTest, OnlyTheEndOfTheRoundIsSaved) {
  Launch();
  StartRound();
  Step();
  Step();
  Step();
  const auto savedBefore = ReadFileBytes(Data().FileKeyPath());
  ASSERT_TRUE(savedBefore);
  ASSERT_EQ(TopScoreOnDisk(), 0);
  Miss();
  Frames(60);
  ASSERT_TRUE(C().IsContinue());
  const auto savedAfter = ReadFileBytes(Data().FileKeyPath());
  ASSERT_TRUE(savedAfter);
  EXPECT_EQ(*savedAfter, *savedBefore);
  EXPECT_EQ(Data().TopScore(), 0);
  EXPECT_EQ(C().NoRetries(), 0);

  // Running out ends the round: saved, and the best shown.
  for (int i = 0; i < 300 && !Ui().ShowsGameOver(); ++i) Frame();
  ASSERT_TRUE(Ui().ShowsGameOver());
  EXPECT_TRUE(C().IsGameOver());
  EXPECT_FALSE(C().IsContinue());
  EXPECT_EQ(TopScoreOnDisk(), 3);
  EXPECT_EQ(Data().TopScore(), 3);
  EXPECT_EQ(Ui().gameOverElements.gameOverTopScore->Text(), "BEST 3");
  EXPECT_EQ(C().NoRetries(), 1);
  Frames(30);
  EXPECT_TRUE(Ui().hudElements.isShowing);
}

TEST_F(GameFlowTest, TakingTheContinueRegrowsTheArcIntoTheGap) {
  Launch();
  StartRound();
  Step();
  Step();
  ListenForDecisions();
  EXPECT_FALSE(C().HadGameOver());
  Miss();
  EXPECT_TRUE(C().HadGameOver());
  Frames(30);  // the continue button pops in after 0.2 s
  const float gap = 360.0f - CurrentRing().CircleMesh().endAngle;
  ASSERT_EQ(gap, 80.0f);
  const std::uint64_t pressFrame = FrameCount();
  Press("continueButton");
  const double pressedAt = Now();
  EXPECT_EQ(decisions, std::vector<bool>{true});
  EXPECT_FALSE(C().IsGameOver());
  EXPECT_FALSE(C().IsContinue());
  EXPECT_FALSE(Ui().ShowsContinue());
  EXPECT_TRUE(C().IsAnimationRunning());
  EXPECT_EQ(Arc().Owner().Parent(), &CurrentRing().Owner());
  EXPECT_TRUE(Arc().CanRotate());
  for (const RotatingCircle* ring : C().Circles()) EXPECT_TRUE(ring->CanRotate());
  const std::vector<std::string> sounds = AudioSince(pressFrame);
  EXPECT_TRUE(Contains(sounds, "StopTimer"));
  ASSERT_FALSE(sounds.empty());
  EXPECT_EQ(sounds.back(), "PlayGameMusic");

  // Speed 4: a third of the gap after 5 frames, and taps are ignored meanwhile.
  Frames(3);
  const auto theme = Theme();
  Tap();
  EXPECT_NEAR(Arc().CircleMesh().endAngle, gap * 4.0f * 5.0f / 60.0f, 0.05f);
  EXPECT_EQ(Theme(), theme);
  EXPECT_EQ(Data().CurrentScore(), 2);
  EXPECT_EQ(C().CurrentParentIndex(), 7);
  const double settledAt = RunUntilSettled();
  EXPECT_FALSE(C().IsAnimationRunning());
  EXPECT_GE(settledAt - pressedAt, 0.25 - 1e-9);
  EXPECT_LE(settledAt - pressedAt, 0.25 + 2 * DT + 1e-9);
  EXPECT_EQ(Arc().CircleMesh().endAngle, gap);
  EXPECT_EQ(CurrentRing().CircleMesh().endAngle, 280.0f);
  EXPECT_EQ(Data().CurrentScore(), 2);
  EXPECT_TRUE(C().HadGameOver());

  // The round plays on; the countdown that was stopped raises nothing more.
  Frames(300);
  EXPECT_EQ(decisions, std::vector<bool>{true});
  EXPECT_FALSE(C().IsGameOver());
  TapAligned(0.0f);
  EXPECT_EQ(Data().CurrentScore(), 3);
}

TEST_F(GameFlowTest, TheContinueTakesTheFlyingPiecesAtOnce) {
  Launch();
  StartRound();
  Miss();
  ASSERT_EQ(C().CutFlyEffects().size(), 1u);
  const MovingCircle* copy = C().CutFlyEffects().front();
  Press("continueLargeButton");
  EXPECT_TRUE(C().CutFlyEffects().empty());
  EXPECT_FALSE(Spawned(copy));
  // Its flight has stopped with it.
  const float radius = copy->CircleMesh().innerRadius;
  Frames(5);
  EXPECT_EQ(copy->CircleMesh().innerRadius, radius);

  // Later pieces, which may be that very object again, fly their whole way.
  SettleBoard();
  TapAligned(10.0f);
  ASSERT_EQ(C().CutFlyEffects().size(), 1u);
  const MovingCircle* piece = C().CutFlyEffects().front();
  const float startRadius = piece->CircleMesh().innerRadius;
  Frames(10);
  ASSERT_EQ(C().CutFlyEffects().size(), 1u);
  EXPECT_TRUE(Spawned(piece));
  EXPECT_GT(piece->CircleMesh().innerRadius, startRadius);
  Frames(20);
  EXPECT_TRUE(C().CutFlyEffects().empty());
}

TEST_F(GameFlowTest, AContinueOnANarrowGapWidensItToForty) {
  Launch();
  StartRound();
  TapAligned(50.0f);  // 30 degrees survive
  SettleBoard();
  RotatingCircle& ring = CurrentRing();
  ASSERT_NEAR(ring.CircleMesh().endAngle, 330.0f, 1e-3f);
  Miss();
  Press("continueLargeButton");
  const double pressedAt = Now();
  Frames(15);  // a quarter of a second into speed 2: half-way
  EXPECT_NEAR(Arc().CircleMesh().endAngle, 20.0f, 0.05f);
  EXPECT_NEAR(ring.CircleMesh().endAngle, 325.0f, 0.05f);
  EXPECT_TRUE(C().IsAnimationRunning());
  const double settledAt = RunUntilSettled();
  EXPECT_GE(settledAt - pressedAt, 0.5 - 1e-9);
  EXPECT_LE(settledAt - pressedAt, 0.5 + 2 * DT + 1e-9);
  EXPECT_EQ(ring.CircleMesh().endAngle, 320.0f);
  EXPECT_EQ(Arc().CircleMesh().endAngle, 40.0f);
}

TEST_F(GameFlowTest, AfterANarrowContinueTheFirstTapIsNotUndoneByTheArcStillArriving) {
  Launch();
  StartRound();
  // 39 degrees survive: the continue below widens the gap by one degree, which arrives a frame
  // before the arc has grown its 40.
  TapAligned(41.0f);
  SettleBoard();
  Miss();
  Press("continueLargeButton");
  RunUntilSettled();  // taps play again from here
  TapAligned(30.0f);  // 10 of the 40 degrees survive
  SettleBoard();
  const float gap = 360.0f - CurrentRing().CircleMesh().endAngle;
  EXPECT_NEAR(gap, 10.0f, 0.05f);
  EXPECT_NEAR(Arc().CircleMesh().endAngle, gap, 1e-3f) << "the arc rides a ring as wide as its gap";
}

TEST_F(GameFlowTest, TheBackKeyDuringTheCountdownEndsTheRoundWithoutTheEvent) {
  Launch();
  StartRound();
  Step();
  ListenForDecisions();
  Miss();
  Frames(10);
  const std::uint64_t frame = FrameCount();
  Back();
  EXPECT_FALSE(Ui().ShowsContinue());
  EXPECT_TRUE(Ui().ShowsGameOver());
  EXPECT_TRUE(C().IsGameOver());
  EXPECT_FALSE(C().IsContinue());
  EXPECT_TRUE(decisions.empty());
  EXPECT_FALSE(engine->app.quitRequested);
  const std::vector<std::string> sounds = AudioSince(frame);
  EXPECT_TRUE(Contains(sounds, "StopTimer"));
  EXPECT_TRUE(Contains(sounds, "PlayMenuMusic"));
  EXPECT_TRUE(Contains(sounds, "StopGameMusic"));
  EXPECT_EQ(TopScoreOnDisk(), 1);
  EXPECT_EQ(C().NoRetries(), 1);

  // The countdown is gone for good, and a late decision is dropped.
  Frames(300);
  EXPECT_TRUE(decisions.empty());
  Ui().ContinueClicked();
  C().ContinueAction(true);
  Frames(30);
  EXPECT_TRUE(decisions.empty());
  EXPECT_TRUE(C().IsGameOver());
  EXPECT_TRUE(Ui().ShowsGameOver());
  EXPECT_FALSE(C().IsAnimationRunning());
  EXPECT_EQ(Arc().CircleMesh().endAngle, 0.0f);
  EXPECT_EQ(C().NoRetries(), 1);
}

TEST_F(GameFlowTest, ASecondMissInTheSameRoundEndsItAtOnce) {
  Launch();
  StartRound();
  Miss();
  Press("continueLargeButton");
  SettleBoard();
  Step();
  ASSERT_EQ(C().NoTries(), 1);
  const std::uint64_t frame = FrameCount();
  Miss();
  EXPECT_FALSE(Ui().ShowsContinue());
  EXPECT_TRUE(Ui().ShowsGameOver());
  EXPECT_TRUE(C().IsGameOver());
  EXPECT_FALSE(C().IsContinue());
  const std::vector<std::string> sounds = AudioSince(frame);
  EXPECT_FALSE(Contains(sounds, "PlayTimer"));
  EXPECT_TRUE(Contains(sounds, "StopGameMusic"));
  EXPECT_TRUE(Contains(sounds, "PlayGameOver"));
  EXPECT_EQ(TopScoreOnDisk(), 1);
  EXPECT_EQ(C().NoRetries(), 1);
}

TEST_F(GameFlowTest, EveryEndOfARoundCountsTowardsTheRatePrompt) {
  Launch();
  StartRound();
  EXPECT_EQ(C().NoRetries(), 0);
  Miss();
  EXPECT_EQ(C().NoRetries(), 0);  // a countdown is not an end yet
  Back();
  EXPECT_EQ(C().NoRetries(), 1);
  Press("restartButton");
  EXPECT_EQ(C().NoTries(), 0);
  SettleBoard();
  Miss();
  ASSERT_TRUE(C().IsContinue());  // the new round offers its own continue
  Press("continueLargeButton");
  SettleBoard();
  Miss();
  EXPECT_TRUE(Ui().ShowsGameOver());
  EXPECT_EQ(C().NoRetries(), 2);
  Inside().SetNoRetries(7);
  Press("restartButton");
  SettleBoard();
  Miss();
  Back();
  EXPECT_EQ(C().NoRetries(), 8);
}

enum class Ending { RunOut, BackKey, SecondMiss };

struct BestCase {
  Ending ending;
  int score;
  int best;
};

class BestScoreTest : public GameFlowTest, public ::testing::WithParamInterface<BestCase> {};

TEST_P(BestScoreTest, TheBestScoreOnlyEverRises) {
  const BestCase& c = GetParam();
  Launch();
  StartRound();
  if (c.ending == Ending::SecondMiss) {
    Miss();
    Press("continueLargeButton");
    SettleBoard();
  }
  Data().SetTopScore(12);
  Data().SetCurrentScore(c.score);
  Miss();
  if (c.ending == Ending::RunOut) {
    for (int i = 0; i < 300 && !Ui().ShowsGameOver(); ++i) Frame();
  } else if (c.ending == Ending::BackKey) {
    Back();
  }
  ASSERT_TRUE(Ui().ShowsGameOver());
  EXPECT_EQ(Data().TopScore(), c.best);
  EXPECT_EQ(TopScoreOnDisk(), c.best);
  EXPECT_EQ(Ui().gameOverElements.gameOverTopScore->Text(), "BEST " + std::to_string(c.best));
  EXPECT_EQ(Data().CurrentScore(), c.score);
}

std::string BestCaseName(const ::testing::TestParamInfo<BestCase>& info) {
  static const std::string ENDINGS[] = {"RunOut", "BackKey", "SecondMiss"};
  return ENDINGS[static_cast<int>(info.param.ending)] + "At" + std::to_string(info.param.score);
}

INSTANTIATE_TEST_SUITE_P(Endings, BestScoreTest,
                         ::testing::Values(BestCase{Ending::RunOut, 15, 15}, BestCase{Ending::RunOut, 10, 12},
                                           BestCase{Ending::BackKey, 15, 15}, BestCase{Ending::BackKey, 10, 12},
                                           BestCase{Ending::SecondMiss, 15, 15},
                                           BestCase{Ending::SecondMiss, 10, 12}),
                         BestCaseName);

}  // namespace
}  // namespace ovl::test
