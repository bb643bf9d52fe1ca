// The moving arc as a player sees it: drawn by the offscreen backend at 1080 x 1920, its white
// span on the screenshot is read off along the middle of its band and held against the angles
// the state dump gives (rotation r and end angle E: the arc covers r - E to r, counter-clockwise
// from 12 o'clock). Every width a round can leave, 2 degrees and up, must show, with both ends
// within a quarter of a degree of the dump's (plus the pixel or so a feathered edge blurs).

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>

#include "app/SceneValues.h"
#include "app/StateDump.h"
#include "engine/SceneRenderer.h"
#include "engine/sdl/OffscreenTarget.h"
#include "tests/GameFixture.h"

namespace ovl::test {
namespace {

constexpr double PI = 3.14159265358979323846;

class ArcOnScreenTest : public GameFixture {
 protected:
  void SetUp() override {
    std::string error;
    target = OffscreenTarget::Create(screenWidth, screenHeight, OVALITH_TEST_ASSETS_DIR "/Fonts", &error);
    ASSERT_NE(target, nullptr) << error;
  }
  void TearDown() override {
    // Texts hand their textures back to the target: the game goes first.
    scene.reset();
    engine.reset();
  }
  void LaunchDrawn() {
    Launch();
    engine->screenTarget = &target->Renderer();
    drawStep = [this] { renderer.Draw(*engine, &scene->MainCamera(), target->Renderer()); };
  }

  std::unique_ptr<OffscreenTarget> target;
  SceneRenderer renderer;
};

struct Span {
  double from;  // degrees counter-clockwise from 12 o'clock
  double to;
};

// Whether the pixel at counter-clockwise angle `degrees` and `radius` pixels from the centre is
// the arc's white (at least three quarters covered: the ring's colours and the background all
// have a channel far below 200).
bool WhiteAt(const Image& image, double degrees, double radius) {
  const double a = degrees * PI / 180.0;
  const int x = static_cast<int>(std::floor(image.width * 0.5 - radius * std::sin(a)));
  const int y = static_cast<int>(std::floor(image.height * 0.5 - radius * std::cos(a)));
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return false;
  const std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
  return std::min({p[0], p[1], p[2]}) >= 200;
}

// The white run through `middle`, walked out in hundredths of a degree, read on three circles
// inside the band (a direction counts when most of them are white).
std::optional<Span> WhiteSpan(const Image& image, double middle, double innerPx, double outerPx) {
  const double radii[3] = {innerPx + 0.25 * (outerPx - innerPx), 0.5 * (innerPx + outerPx),
                           innerPx + 0.75 * (outerPx - innerPx)};
  auto white = [&](double degrees) {
    int n = 0;
    for (double r : radii) n += WhiteAt(image, degrees, r) ? 1 : 0;
    return n >= 2;
  };
  if (!white(middle)) return std::nullopt;
  constexpr double STEP = 0.01;
  double from = middle;
  while (white(from - STEP) && from > middle - 200.0) from -= STEP;
  double to = middle;
  while (white(to + STEP) && to < middle + 200.0) to += STEP;
  return Span{from, to};
}

TEST_F(ArcOnScreenTest, EveryArcWidthShowsWhereTheDumpSaysWithinAQuarterDegree) {
  LaunchDrawn();
  StartRound();
  SettleBoard();
  // The narrowest arc a tap can leave, the widths the board drew wrongly on 6-degree steps
  // (4.56 was not drawn at all, 7.13 drawn 6 wide), one just under a step, and up to the full 80.
  const float widths[] = {2.0f, 2.13f, 3.3f, 4.56f, 5.99f, 7.13f, 11.8f, 23.4f, 40.0f, 57.7f, 80.0f};
  for (const float width : widths) {
    SCOPED_TRACE(::testing::Message() << "arc of " << width << " degrees");
    Arc().CircleMesh().endAngle = width;
    Frame();  // the sector rebuilds in the update, and the frame is drawn after it
    Image shot;
    ASSERT_TRUE(target->Renderer().ReadPixels(shot));
    const nlohmann::json dump = DumpState(*engine, *scene, FrameCount() - 1);
    const nlohmann::json& arc = dump["arc"];
    ASSERT_TRUE(arc.is_object());
    ASSERT_FLOAT_EQ(arc["endAngle"].get<float>(), width);
    double scale = 1.0;
    for (const auto& ring : dump["rings"]) {
      if (ring["name"] == arc["parent"]) scale = ring["scale"].get<double>();
    }
    const double pixelsPerUnit = screenHeight / (2.0 * dump["camera"]["orthographicSize"].get<double>());
    const double innerPx = arc["innerRadius"].get<double>() * scale * pixelsPerUnit;
    const double outerPx = (arc["innerRadius"].get<double>() + scene::ARC_WIDTH) * scale * pixelsPerUnit;
    const double rotation = arc["rotation"].get<double>();
    const double end = rotation;
    const double start = rotation - arc["endAngle"].get<double>();

    const auto seen = WhiteSpan(shot, 0.5 * (start + end), innerPx, outerPx);
    if (!seen) {
      ADD_FAILURE() << "the arc is not drawn at all";
      continue;
    }
    // A pixel and a half on the middle circle, as an angle: what the feathered edge and the
    // coverage threshold may move a drawn edge by.
    const double pixelSlack = 1.5 / (0.5 * (innerPx + outerPx)) * 180.0 / PI;
    EXPECT_NEAR(seen->to, end, pixelSlack) << "the arc's leading end";
    EXPECT_NEAR(seen->from, start, 0.25 + pixelSlack) << "the arc's trailing end";
    EXPECT_NEAR(seen->to - seen->from, width, 0.25 + 2.0 * pixelSlack) << "the drawn width";
  }
}

}  // namespace
}  // namespace ovl::test
