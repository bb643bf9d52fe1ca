// What the screens add around the rules: the continue offer's decline button, the new-best
// badge, the layout on four window shapes, and the score's pop.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/SceneEffects.h"
#include "app/SceneValues.h"
#include "engine/GameObject.h"
#include "tests/GameFixture.h"

namespace ovl::test {
namespace {

class ScreensTest : public GameFixture {
 protected:
  void Step() {
    TapAligned(0.0f);
    SettleBoard();
  }
  void Miss() {
    AlignArc(Arc().CircleMesh().endAngle + 20.0f);
    Tap();
  }
  GameObject& Badge() const { return Ui().gameOverElements.newBestBadge->Owner(); }
};

// --- The decline button does what the back key does on the continue offer ------------------

struct DeclinePath {
  const char* name;
  bool button;  // the decline button; else the back key
};

class DeclineTest : public ScreensTest, public ::testing::WithParamInterface<DeclinePath> {};

TEST_P(DeclineTest, EndsTheRoundWithoutRaisingTheDecision) {
  Launch();
  StartRound();
  Step();
  Step();
  Miss();
  Frames(20);  // the offer is on screen, its buttons active
  ASSERT_TRUE(Ui().ShowsContinue());
  std::vector<bool> decisions;
  Ui().continueDecisionEvent.AddListener([&](bool value) { decisions.push_back(value); });
  const std::uint64_t from = FrameCount();
  if (GetParam().button) {
    Press("continueNoButton");
  } else {
    Back();
  }
  EXPECT_TRUE(decisions.empty());  // ContinueAction(false) is called directly, no event
  EXPECT_FALSE(C().IsContinue());
  EXPECT_FALSE(Ui().ShowsContinue());
  EXPECT_FALSE(Ui().TimerRunning());
  EXPECT_TRUE(Ui().ShowsGameOver());
  EXPECT_TRUE(C().IsGameOver());
  EXPECT_EQ(Data().TopScore(), 2);
  const std::vector<std::string> audio = AudioSince(from);
  // The menu music asked for twice: by the back key's path and by the game-over screen.
  const std::vector<std::string> expected = {"StopTimer", "PlayMenuMusic", "StopGameMusic", "PlayMenuMusic"};
  std::vector<std::string> seen;
  for (const auto& request : audio) {
    if (std::find(expected.begin(), expected.end(), request) != expected.end()) seen.push_back(request);
  }
  EXPECT_EQ(seen, expected);
  // Once the offer has faded, the button is no longer there to press.
  Frames(40);
  EXPECT_FALSE(scene->Control("continueNoButton")->ActiveInHierarchy());
}

INSTANTIATE_TEST_SUITE_P(BothWays, DeclineTest,
                         ::testing::Values(DeclinePath{"BackKey", false}, DeclinePath{"DeclineButton", true}),
                         [](const ::testing::TestParamInfo<DeclinePath>& p) { return std::string(p.param.name); });

TEST_F(ScreensTest, TheDeclineButtonBelongsToTheOfferOnly) {
  Launch();
  GameObject* no = scene->Control("continueNoButton");
  ASSERT_NE(no, nullptr);
  EXPECT_FALSE(no->ActiveInHierarchy());
  StartRound();
  EXPECT_FALSE(no->ActiveInHierarchy());
  Miss();
  Frames(20);
  EXPECT_TRUE(no->ActiveInHierarchy());
  // Pressing it while the round plays on after a continue does nothing.
  Press("continueButton");
  Frames(30);
  ASSERT_FALSE(Ui().ShowsContinue());
  const int score = Data().CurrentScore();
  C().DeclineContinue();
  EXPECT_FALSE(C().IsGameOver());
  EXPECT_FALSE(Ui().ShowsGameOver());
  EXPECT_EQ(Data().CurrentScore(), score);
}

// --- The new-best badge -------------------------------------------------------------------

struct BestCase {
  const char* name;
  int bestBefore;
  int points;
  bool badge;
};

class NewBestTest : public ScreensTest, public ::testing::WithParamInterface<BestCase> {};

TEST_P(NewBestTest, ShowsExactlyWhenTheRoundRaisedTheBest) {
  const BestCase c = GetParam();
  Launch();
  Data().SetTopScore(c.bestBefore);
  StartRound();
  for (int i = 0; i < c.points; ++i) Step();
  Miss();
  Frames(10);
  Back();  // no continue
  Frames(60);
  ASSERT_TRUE(Ui().ShowsGameOver());
  EXPECT_EQ(Ui().RoundSetNewBest(), c.badge);
  EXPECT_EQ(Badge().ActiveInHierarchy(), c.badge);
  EXPECT_EQ(Ui().gameOverElements.gameOverTopScore->Text(), "BEST " + std::to_string(std::max(c.bestBefore, c.points)));
  EXPECT_TRUE(Ui().gameOverElements.scoreLabel->Owner().ActiveInHierarchy());
  // The next round's game over judges that round alone.
  Press("restartButton");
  Frames(60);
  Miss();
  Frames(10);
  Back();
  Frames(60);
  ASSERT_TRUE(Ui().ShowsGameOver());
  EXPECT_FALSE(Ui().RoundSetNewBest());
  EXPECT_FALSE(Badge().ActiveInHierarchy());
}

INSTANTIATE_TEST_SUITE_P(Cases, NewBestTest,
                         ::testing::Values(BestCase{"NothingScored", 0, 0, false}, BestCase{"FirstPoints", 0, 2, true},
                                           BestCase{"BelowTheBest", 3, 2, false}, BestCase{"EqualsTheBest", 2, 2, false},
                                           BestCase{"AboveTheBest", 1, 3, true}),
                         [](const ::testing::TestParamInfo<BestCase>& p) { return std::string(p.param.name); });

TEST_F(ScreensTest, TheMenuShowsTheBestOnceThereIsOne) {
  Launch();
  EXPECT_FALSE(Ui().mainMenuElements.mainMenuBest->Owner().ActiveInHierarchy());
  // A later launch finds a best score in the store.
  Build();
  Data().SetTopScore(12);
  Frame();
  ASSERT_TRUE(Ui().ShowsMainMenu());
  EXPECT_TRUE(Ui().mainMenuElements.mainMenuBest->Owner().ActiveInHierarchy());
  EXPECT_EQ(Ui().mainMenuElements.mainMenuBest->Text(), "BEST 12");
}

// --- The score's pop ----------------------------------------------------------------------

TEST_F(ScreensTest, TheScorePopsAtEachPointWithoutTouchingItsText) {
  Launch();
  StartRound();
  UiText& score = *Ui().hudElements.scoreText;
  GameObject* holder = score.Owner().Parent();
  ASSERT_NE(holder, nullptr);
  auto* pop = holder->GetComponent<ScorePop>();
  ASSERT_NE(pop, nullptr);
  TapAligned(0.0f);
  float peak = 1.0f;
  int popFrames = 0;
  for (int i = 0; i < 40; ++i) {
    Frame();
    EXPECT_EQ(score.Text(), "1");
    EXPECT_EQ(score.Owner().LocalScale().x, 1.0f);  // the HUD's own scale is left alone
    peak = std::max(peak, holder->LocalScale().x);
    if (pop->Popping()) ++popFrames;
  }
  EXPECT_NEAR(peak, ScorePop::PEAK, 0.02f);
  EXPECT_GE(popFrames, 9);   // about 0.18 s at 60 frames a second
  EXPECT_LE(popFrames, 12);
  EXPECT_EQ(holder->LocalScale().x, 1.0f);
  // A new round sets the score back to 0 without a pop.
  Miss();
  Frames(10);
  Back();
  Frames(40);
  Press("restartButton");
  for (int i = 0; i < 40; ++i) {
    Frame();
    EXPECT_FALSE(pop->Popping());
  }
  EXPECT_EQ(score.Text(), "0");
}

// --- Every shape is laid out --------------------------------------------------------------

struct ShapeCase {
  const char* name;
  int width;
  int height;
};

class LayoutTest : public ScreensTest, public ::testing::WithParamInterface<ShapeCase> {
 protected:
  void SetUp() override {
    screenWidth = GetParam().width;
    screenHeight = GetParam().height;
  }

  // The board's outer ring at rest, on screen.
  float BoardRadius() const {
    const float pixelsPerUnit = static_cast<float>(screenHeight) / (2.0f * scene->MainCamera().orthographicSize);
    return scene::BOARD_RADIUS * pixelsPerUnit;
  }

  // The visible elements the layout places (not the full-screen controls, not the ones that sit
  // on the board's centre by design: the play button, the countdown and the tutorial's hand).
  std::vector<std::pair<std::string, UiRect>> Placed() const {
    static const std::vector<std::string> centred = {"playButton", "continueRing", "timerText", "pressImage",
                                                     "continueLargeButton"};
    std::vector<std::pair<std::string, UiRect>> out;
    for (const auto& object : engine->scene.Objects()) {
      const GameObject* parent = object->Parent();
      if (parent == nullptr) continue;
      const std::string& p = parent->Name();
      if (p != "Canvas" && p != "menuLayer" && p != "menuButtons" && p != "scoreHolder") continue;
      if (!object->ActiveInHierarchy()) continue;
      if (std::find(centred.begin(), centred.end(), object->Name()) != centred.end()) continue;
      const auto* text = object->GetComponent<UiText>();
      const auto* image = object->GetComponent<UiImage>();
      if (text == nullptr && image == nullptr) continue;
      if ((text != nullptr && text->color.a <= 0.0f) || (image != nullptr && image->color.a <= 0.0f)) continue;
      const UiRect r = engine->ui->ScreenRect(*object);
      if (r.width >= screenWidth && r.height >= screenHeight) continue;  // full screen
      out.emplace_back(object->Name(), r);
    }
    return out;
  }

  void ExpectClear(const std::string& screen) {
    const auto placed = Placed();
    EXPECT_FALSE(placed.empty()) << screen;
    const glm::vec2 centre{screenWidth * 0.5f, screenHeight * 0.5f};
    const float radius = BoardRadius();
    for (const auto& [name, r] : placed) {
      const glm::vec2 nearest{std::clamp(centre.x, r.x, r.x + r.width), std::clamp(centre.y, r.y, r.y + r.height)};
      EXPECT_GT(glm::length(nearest - centre), radius) << screen << ": " << name << " lies on the board";
      EXPECT_GE(r.x, -0.5f) << screen << ": " << name;
      EXPECT_GE(r.y, -0.5f) << screen << ": " << name;
      EXPECT_LE(r.x + r.width, screenWidth + 0.5f) << screen << ": " << name;
      EXPECT_LE(r.y + r.height, screenHeight + 0.5f) << screen << ": " << name;
    }
    for (std::size_t i = 0; i < placed.size(); ++i) {
      for (std::size_t j = i + 1; j < placed.size(); ++j) {
        const UiRect& a = placed[i].second;
        const UiRect& b = placed[j].second;
        const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y;
        EXPECT_TRUE(apart) << screen << ": " << placed[i].first << " overlaps " << placed[j].first;
      }
    }
  }
};

TEST_P(LayoutTest, NothingLiesOnTheBoardOrOnAnotherElement) {
  // A launch that finds a best score, so the menu shows it.
  Build();
  Data().SetTopScore(12);
  Frames(40);
  ASSERT_TRUE(Ui().ShowsMainMenu());
  ExpectClear("menu");
  Data().SetTopScore(0);  // so this round's point is a new best, and the badge shows
  StartRound();
  Step();
  ExpectClear("hud");
  Miss();
  Frames(40);
  ASSERT_TRUE(Ui().ShowsContinue());
  ExpectClear("continue");
  Back();
  Frames(60);
  ASSERT_TRUE(Ui().ShowsGameOver());
  ASSERT_TRUE(Badge().ActiveInHierarchy());
  ExpectClear("game over");
  Press("helpButton");
  Frames(60);
  ASSERT_TRUE(C().IsTutorial());
  ExpectClear("tutorial");
}

TEST_P(LayoutTest, TextsKeepAComfortableSize) {
  Launch();
  const Canvas* canvas = engine->scene.FindObjectOfType<Canvas>();
  ASSERT_NE(canvas, nullptr);
  // The title between a twelfth and a sixth of the screen's short side: readable, never huge.
  const float titlePixels = scene::TITLE_SIZE * canvas->ScaleFactor(screenWidth, screenHeight);
  const float shortSide = static_cast<float>(std::min(screenWidth, screenHeight));
  EXPECT_GE(titlePixels, shortSide / 12.0f);
  EXPECT_LE(titlePixels, shortSide / 6.0f);
}

INSTANTIATE_TEST_SUITE_P(Shapes, LayoutTest,
                         ::testing::Values(ShapeCase{"Phone1080x1920", 1080, 1920}, ShapeCase{"Tall1080x2400", 1080, 2400},
                                           ShapeCase{"Square720x720", 720, 720}, ShapeCase{"Wide1920x1080", 1920, 1080}),
                         [](const ::testing::TestParamInfo<ShapeCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace ovl::test
