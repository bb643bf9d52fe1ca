// Every screen on every shape from 9:21 to 21:9 in small steps, and on the phone, tablet and
// desktop sizes players use: nothing visible leaves the screen's margin, touches the board or
// lies on another element; every control is at least a finger wide; the dialogs fit inside the
// screen with nothing on them overlapping; and while one screen fades into another, two things
// in one place are never both strongly visible.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/SceneLayout.h"
#include "app/SceneValues.h"
#include "engine/Files.h"
#include "engine/GameObject.h"
#include "replay/ReplayRecorder.h"
#include "tests/support/FakeOnlineBoard.h"
#include "tests/support/GameFixture.h"
#include "ui/LeaderboardOverlay.h"
#include "ui/RatePopUp.h"

namespace ovl::test {
namespace {

struct Shape {
  int width;
  int height;
};

std::string Name(const Shape& s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

// 9:21 up to 21:9, each shape about 6 % wider than the last, all of about the same area; then
// the sizes of real screens and windows.
std::vector<Shape> Shapes() {
  std::vector<Shape> out;
  const double from = 9.0 / 21.0;
  const double to = 21.0 / 9.0;
  for (double a = from; a <= to * 1.0001; a *= 1.06) {
    out.push_back({static_cast<int>(std::lround(1400.0 * std::sqrt(a))), static_cast<int>(std::lround(1400.0 / std::sqrt(a)))});
  }
  out.push_back({static_cast<int>(std::lround(1400.0 * std::sqrt(to))), static_cast<int>(std::lround(1400.0 / std::sqrt(to)))});
  for (const Shape s : {Shape{1080, 1920}, Shape{1080, 2400}, Shape{720, 720}, Shape{1920, 1080}, Shape{2400, 1080},
                        Shape{768, 1024}, Shape{600, 960}, Shape{800, 1280}, Shape{640, 960}, Shape{700, 1000},
                        Shape{820, 1180}, Shape{1024, 1366}, Shape{1366, 1024}, Shape{540, 960}, Shape{1440, 1080}})
    out.push_back(s);
  return out;
}

struct Seen {
  std::string name;
  UiRect rect;
  float alpha;
};

class LayoutSweepTest : public GameFixture {
 protected:
  void Step() {
    TapAligned(0.0f);
    SettleBoard();
  }
  void Miss() {
    AlignArc(Arc().CircleMesh().endAngle + 20.0f);
    Tap();
  }

  std::unique_ptr<replay::ReplayRecorder> recorder;

  float ShortSide() const { return static_cast<float>(std::min(screenWidth, screenHeight)); }
  float Margin() const { return EDGE_MARGIN * ShortSide(); }
  float Finger() const { return MIN_CONTROL * ShortSide(); }
  glm::vec2 Centre() const { return {screenWidth * 0.5f, screenHeight * 0.5f}; }
  // The board's outer ring at rest, on screen, with the layout's small margin.
  float BoardRadius() const {
    const float pixelsPerUnit = static_cast<float>(screenHeight) / (2.0f * scene->MainCamera().orthographicSize);
    return scene::BOARD_RADIUS * pixelsPerUnit * 1.025f;
  }

  bool FullScreen(const UiRect& r) const { return r.width >= screenWidth - 1.0f && r.height >= screenHeight - 1.0f; }
  static bool HasGraphic(const GameObject& o) {
    return o.GetComponent<UiText>() != nullptr || o.GetComponent<UiImage>() != nullptr;
  }
  // How strongly an element shows: its colour's alpha through every group above it.
  static float Alpha(const GameObject& o) {
    float a = 1.0f;
    if (const auto* t = o.GetComponent<UiText>()) a = t->color.a;
    if (const auto* i = o.GetComponent<UiImage>()) a = i->color.a;
    for (const GameObject* p = &o; p != nullptr; p = p->Parent()) {
      if (const auto* g = p->GetComponent<CanvasGroup>()) a *= std::clamp(g->alpha, 0.0f, 1.0f);
    }
    return a;
  }
  // The nearest ancestor that draws something and is not a full-screen layer (a dim, a backdrop).
  const GameObject* DrawnAncestor(const GameObject& o) const {
    for (const GameObject* p = o.Parent(); p != nullptr; p = p->Parent()) {
      if (HasGraphic(*p) && !FullScreen(engine->ui->ScreenRect(*p))) return p;
    }
    return nullptr;
  }

  // The visible elements whose nearest drawn ancestor is `within` (null: the screens themselves).
  std::vector<Seen> Visible(const GameObject* within, float minAlpha = 0.004f) const {
    std::vector<Seen> out;
    for (const auto& object : engine->scene.Objects()) {
      const GameObject& o = *object;
      if (!o.ActiveInHierarchy() || !HasGraphic(o) || o.GetComponent<RectTransform>() == nullptr) continue;
      const UiRect r = engine->ui->ScreenRect(o);
      if (FullScreen(r) || r.width <= 0.5f || r.height <= 0.5f) continue;
      if (DrawnAncestor(o) != within) continue;
      const float a = Alpha(o);
      if (a < minAlpha) continue;
      out.push_back({o.Name(), r, a});
    }
    return out;
  }

  // The countdown's digit sits in its ring by design.
  static bool OnePiece(const Seen& a, const Seen& b) {
    const auto pair = [&](const char* x, const char* y) { return (a.name == x && b.name == y) || (a.name == y && b.name == x); };
    return pair("continueRing", "timerText");
  }
  static bool Overlap(const Seen& a, const Seen& b) { return !OnePiece(a, b) && Overlap(a.rect, b.rect); }
  static bool Overlap(const UiRect& a, const UiRect& b) {
    constexpr float E = 0.5f;
    return a.x + a.width > b.x + E && b.x + b.width > a.x + E && a.y + a.height > b.y + E && b.y + b.height > a.y + E;
  }

  void ExpectInsideMargin(const std::string& where, const Seen& s) const {
    const float m = Margin() - 0.5f;
    EXPECT_GE(s.rect.x, m) << where << ": " << s.name << " is in the left margin";
    EXPECT_GE(s.rect.y, m) << where << ": " << s.name << " is in the top margin";
    EXPECT_LE(s.rect.x + s.rect.width, screenWidth - m) << where << ": " << s.name << " is in the right margin";
    EXPECT_LE(s.rect.y + s.rect.height, screenHeight - m) << where << ": " << s.name << " is in the bottom margin";
  }

  void ExpectControlsFitAFinger(const std::string& where) const {
    for (const auto& object : engine->scene.Objects()) {
      const GameObject& o = *object;
      if (!o.ActiveInHierarchy() || o.GetComponent<UiButton>() == nullptr || o.GetComponent<UiImage>() == nullptr) continue;
      if (Alpha(o) < 0.5f) continue;
      const UiRect r = engine->ui->ScreenRect(o);
      if (FullScreen(r)) continue;
      EXPECT_GE(std::min(r.width, r.height), Finger() - 0.5f) << where << ": " << o.Name() << " is smaller than a finger";
    }
  }

  void ExpectClearScreen(const std::string& where) const {
    static const std::vector<std::string> onTheBoard = {"playButton", "continueRing", "timerText", "pressImage"};
    static const std::vector<std::string> inTheCentre = {"gameOverScore", "scoreLabel", "newBestBadge", "gameOverTopScore",
                                                         "gameOverPlace"};
    const auto seen = Visible(nullptr);
    EXPECT_FALSE(seen.empty()) << where;
    const glm::vec2 c = Centre();
    const float radius = BoardRadius();
    for (const Seen& s : seen) {
      ExpectInsideMargin(where, s);
      const auto is = [&](const std::vector<std::string>& names) {
        return std::find(names.begin(), names.end(), s.name) != names.end();
      };
      if (is(onTheBoard)) continue;
      if (is(inTheCentre)) {
        // Every corner inside the board's inner rings.
        for (const glm::vec2 corner : {glm::vec2{s.rect.x, s.rect.y}, glm::vec2{s.rect.x + s.rect.width, s.rect.y},
                                       glm::vec2{s.rect.x, s.rect.y + s.rect.height},
                                       glm::vec2{s.rect.x + s.rect.width, s.rect.y + s.rect.height}})
          EXPECT_LE(glm::length(corner - c), CENTRE_STACK_RADIUS * radius / 1.025f + 0.5f)
              << where << ": " << s.name << " reaches out of the board's centre";
        continue;
      }
      const glm::vec2 nearest{std::clamp(c.x, s.rect.x, s.rect.x + s.rect.width),
                              std::clamp(c.y, s.rect.y, s.rect.y + s.rect.height)};
      EXPECT_GT(glm::length(nearest - c), radius) << where << ": " << s.name << " touches the board";
    }
    for (std::size_t i = 0; i < seen.size(); ++i) {
      for (std::size_t j = i + 1; j < seen.size(); ++j)
        EXPECT_FALSE(Overlap(seen[i], seen[j])) << where << ": " << seen[i].name << " overlaps " << seen[j].name;
    }
    ExpectControlsFitAFinger(where);
  }

  // A dialog: the card inside the margins, everything on it inside the card and apart.
  void ExpectClearDialog(const std::string& where, const std::string& cardName) const {
    const GameObject* card = engine->scene.Find(cardName);
    ASSERT_NE(card, nullptr) << cardName;
    ASSERT_TRUE(card->ActiveInHierarchy()) << where << ": " << cardName << " is not shown";
    const UiRect box = engine->ui->ScreenRect(*card);
    ExpectInsideMargin(where, {cardName, box, 1.0f});
    const auto seen = Visible(card);
    EXPECT_GE(seen.size(), 3u) << where;
    for (const Seen& s : seen) {
      EXPECT_GE(s.rect.x, box.x - 0.5f) << where << ": " << s.name << " leaves the card";
      EXPECT_GE(s.rect.y, box.y - 0.5f) << where << ": " << s.name << " leaves the card";
      EXPECT_LE(s.rect.x + s.rect.width, box.x + box.width + 0.5f) << where << ": " << s.name << " leaves the card";
      EXPECT_LE(s.rect.y + s.rect.height, box.y + box.height + 0.5f) << where << ": " << s.name << " leaves the card";
    }
    for (std::size_t i = 0; i < seen.size(); ++i) {
      for (std::size_t j = i + 1; j < seen.size(); ++j)
        EXPECT_FALSE(Overlap(seen[i], seen[j])) << where << ": " << seen[i].name << " overlaps " << seen[j].name;
    }
    ExpectControlsFitAFinger(where);
  }

  // While screens fade into each other: two overlapping things are never both more than faintly
  // visible (the one leaving gives way before the one coming is a third of the way in).
  void ExpectCrossfadesClear(const std::string& where, int frames) {
    for (int f = 0; f < frames; ++f) {
      Frame();
      const auto seen = Visible(nullptr, 0.3f);
      for (std::size_t i = 0; i < seen.size(); ++i) {
        for (std::size_t j = i + 1; j < seen.size(); ++j) {
          EXPECT_FALSE(Overlap(seen[i], seen[j]))
              << where << ", frame " << f << ": " << seen[i].name << " (" << seen[i].alpha << ") shows through "
              << seen[j].name << " (" << seen[j].alpha << ")";
        }
      }
    }
  }

  // The online board at its fullest: the ten, the gap and five rows around the player, the
  // player's line with the spinner, a long name in every row and a refusal under the field.
  void ExpectOnlineBoardClear(const std::string& shape, LeaderboardOverlay& board) {
    FakeOnlineBoard fake;
    fake.view.state = BoardState::Loading;
    fake.view.cached = true;
    fake.view.player = std::string(32, 'f');
    OnlineSpanView& span = fake.view.spans[0];
    span.top = FakeOnlineBoard::Top(10);
    for (OnlineRow& r : span.top) r.name = "Twenty characters ab";
    for (int i = 0; i < 5; ++i) span.around.push_back(FakeOnlineBoard::Row(40 + i, "WWWWWWWWWWWWWWWWWWWW", 50 - i, 'b'));
    span.ownRank = 42;
    span.ownBest = 48;
    fake.view.nameRefusal = "Use letters, digits, spaces and -_. only.";
    scene->ConnectOnlineBoard(&fake);
    fake.screen = &board;
    board.ShowOnline(fake.view, BoardSpan::Day);
    Frame();
    ExpectClearDialog(shape + " online leaderboard", "leaderboardCard");
    int rows = 0;
    for (int i = 1; i <= 15; ++i) rows += scene->Control("leaderboardWatch" + std::to_string(i))->ActiveInHierarchy();
    EXPECT_EQ(rows, 15) << shape;
    Back();
    EXPECT_FALSE(board.IsShowing()) << shape;
    // The rest of the sweep is of the local board's game.
    scene->ConnectOnlineBoard(nullptr);
    Frame();
  }

  void SweepOne() {
    const std::string shape = Name({screenWidth, screenHeight});
    // A launch that finds a best score, a best round to watch and the rate prompt's second
    // opportunity.
    recorder.reset();
    Build([](Prefs& p) {
      p.SetInt("first_play", 1);
      p.SetInt("has_rated", 1);
      p.SetInt("hasRated", 0);
    });
    Data().SetTopScore(3);
    const auto golden = ReadRegularFile(std::filesystem::path(OVALITH_GOLDEN_DIR) / "restart.replay");
    ASSERT_TRUE(golden.Ok());
    ASSERT_TRUE(WriteFileAtomic(engine->app.persistentDataPath / replay::BEST_REPLAY, *golden));
    recorder = std::make_unique<replay::ReplayRecorder>(C(), engine->app.persistentDataPath);
    scene->SetReplays(recorder.get());
    Frames(30);
    ASSERT_TRUE(Ui().ShowsMainMenu()) << shape;
    ExpectClearDialog(shape + " rate prompt", "likePanel");
    Press("likeYes");
    Frames(30);
    ExpectClearDialog(shape + " rate question", "ratePanel");
    Press("rateNo");
    Frames(30);
    ExpectClearScreen(shape + " menu");
    ASSERT_TRUE(scene->Control("watchBestButton")->ActiveInHierarchy()) << shape;
    Press("exitButton");
    Frames(20);
    ExpectClearDialog(shape + " exit prompt", "pauseDialogRate");
    Press("exitRateYes");
    Frames(30);
    ExpectClearDialog(shape + " exit prompt's store", "rateDialog");
    Back();
    Frames(30);
    // The leaderboard with all ten rows.
    auto* board = engine->scene.FindObjectOfType<LeaderboardOverlay>();
    ASSERT_NE(board, nullptr);
    std::vector<LeaderboardEntry> ten;
    for (int i = 0; i < 10; ++i) ten.push_back({1000 - 90 * i, "2026-12-23T08:31:09Z"});
    board->Show(ten);
    Frame();
    ExpectClearDialog(shape + " leaderboard", "leaderboardCard");
    Press("leaderboardClose");
    Frames(5);
    ExpectOnlineBoardClear(shape, *board);

    Data().SetTopScore(0);  // so this round's point is a new best
    Press("playButton");
    ExpectCrossfadesClear(shape + " menu to play", 40);
    Step();
    ExpectClearScreen(shape + " hud");
    Miss();
    Frames(40);
    ASSERT_TRUE(Ui().ShowsContinue()) << shape;
    ExpectClearScreen(shape + " continue");
    Press("continueNoButton");
    ExpectCrossfadesClear(shape + " continue to game over", 60);
    ASSERT_TRUE(Ui().ShowsGameOver()) << shape;
    ASSERT_TRUE(Ui().gameOverElements.newBestBadge->Owner().ActiveInHierarchy()) << shape;
    ASSERT_TRUE(scene->Control("watchLastButton")->ActiveInHierarchy()) << shape;
    ExpectClearScreen(shape + " game over with a new best");
    Press("restartButton");
    ExpectCrossfadesClear(shape + " game over to play", 40);
    Miss();
    Frames(40);
    Press("continueButton");
    ExpectCrossfadesClear(shape + " continue taken", 40);
    Miss();
    Frames(5);
    ASSERT_TRUE(Ui().ShowsGameOver()) << shape;
    Frames(55);
    ASSERT_FALSE(Ui().gameOverElements.newBestBadge->Owner().ActiveInHierarchy()) << shape;
    ExpectClearScreen(shape + " game over");
    {
      // Signed in online, with the service's answer: where the round placed, under the best.
      FakeOnlineBoard placed;
      placed.place = RoundPlace{BoardSpan::Week, 12345};
      scene->ConnectOnlineBoard(&placed);
      Frame();
      ASSERT_TRUE(engine->scene.Find("gameOverPlace")->ActiveInHierarchy()) << shape;
      ExpectClearScreen(shape + " game over with its place");
      scene->ConnectOnlineBoard(nullptr);
      Frame();
    }
    Press("helpButton");
    ExpectCrossfadesClear(shape + " game over to tutorial", 60);
    recorder.reset();
    ASSERT_TRUE(C().IsTutorial()) << shape;
    ExpectClearScreen(shape + " tutorial");
  }
};

TEST_F(LayoutSweepTest, EveryScreenFitsEveryShape) {
  for (const Shape& s : Shapes()) {
    screenWidth = s.width;
    screenHeight = s.height;
    SweepOne();
    if (HasFatalFailure() || HasFailure()) {
      ADD_FAILURE() << "first shape that breaks: " << Name(s);
      return;  // one shape's report is enough to read
    }
  }
}

TEST_F(LayoutSweepTest, TheSweepReachesBothEndsInSmallSteps) {
  const auto shapes = Shapes();
  float narrowest = 10.0f;
  float widest = 0.0f;
  for (const Shape& s : shapes) {
    const float a = static_cast<float>(s.width) / static_cast<float>(s.height);
    narrowest = std::min(narrowest, a);
    widest = std::max(widest, a);
  }
  EXPECT_NEAR(narrowest, 9.0f / 21.0f, 0.002f);
  EXPECT_NEAR(widest, 21.0f / 9.0f, 0.005f);
  EXPECT_GE(shapes.size(), 30u);
}

TEST_F(LayoutSweepTest, NoThanksFadesWhenTheContinueIsTaken) {
  Launch();
  StartRound();
  Miss();
  Frames(40);
  const GameObject& no = *scene->Control("continueNoButton");
  ASSERT_GT(Alpha(no), 0.99f);
  Press("continueButton");
  Frames(7);  // 0.12 s after the click (a 0.5 s fade would still be at 0.77)
  EXPECT_LT(Alpha(no), 0.55f);
  Frames(8);
  EXPECT_FALSE(no.ActiveInHierarchy());
}

// The title between a twelfth and a sixth of the screen's short side: readable, never huge.
TEST_F(LayoutSweepTest, TextsKeepAComfortableSize) {
  for (const Shape& s : {Shape{1080, 1920}, Shape{1080, 2400}, Shape{720, 720}, Shape{1920, 1080}, Shape{768, 1024}}) {
    screenWidth = s.width;
    screenHeight = s.height;
    Launch();
    const Canvas* canvas = engine->scene.FindObjectOfType<Canvas>();
    ASSERT_NE(canvas, nullptr);
    const float titlePixels = scene::TITLE_SIZE * canvas->ScaleFactor(screenWidth, screenHeight);
    EXPECT_GE(titlePixels, ShortSide() / 12.0f) << Name(s);
    EXPECT_LE(titlePixels, ShortSide() / 6.0f) << Name(s);
  }
}

}  // namespace
}  // namespace ovl::test
