// The moving arc and its ring's gap as a player sees them: drawn by the offscreen backend at
// 2160 x 3840, a span on the screenshot is read off along the middle of its band and held against
// the angles the state dump gives (rotation r and end angle E: a sector covers r - E to r,
// counter-clockwise from 12 o'clock). Every width a round can leave, 2 degrees and up, must show,
// with both ends within a quarter of a degree of the dump's (plus the pixels a feathered edge
// blurs).

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>

#include "app/SceneValues.h"
#include "app/StateDump.h"
#include "engine/SceneRenderer.h"
#include "engine/sdl/OffscreenTarget.h"
#include "tests/support/GameFixture.h"

namespace ovl::test {
namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double PIXEL_SLACK = 2.5;

class ArcOnScreenTest : public GameFixture {
 protected:
  void SetUp() override {
    // Twice the layout's size, so a pixel is a tenth of a degree on the outer ring.
    screenWidth = 2160;
    screenHeight = 3840;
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

// Whether that pixel is nearer the background than `ring` (more than half of it uncovered).
bool BackgroundAt(const Image& image, double degrees, double radius, const Color& ring) {
  const double a = degrees * PI / 180.0;
  const int x = static_cast<int>(std::floor(image.width * 0.5 - radius * std::sin(a)));
  const int y = static_cast<int>(std::floor(image.height * 0.5 - radius * std::cos(a)));
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return false;
  const std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
  const auto distance = [&](const Color& c) {
    return std::abs(p[0] - c.r * 255.0) + std::abs(p[1] - c.g * 255.0) + std::abs(p[2] - c.b * 255.0);
  };
  return distance(scene::BACKGROUND) < distance(ring);
}

// The run through `middle` of directions where `is` holds, walked out in hundredths of a
// degree, read on three circles inside the band (a direction counts when most of them agree).
template <typename Test>
std::optional<Span> RunThrough(const Image& image, double middle, double innerPx, double outerPx, Test is) {
  const double radii[3] = {innerPx + 0.25 * (outerPx - innerPx), 0.5 * (innerPx + outerPx),
                           innerPx + 0.75 * (outerPx - innerPx)};
  auto white = [&](double degrees) {
    int n = 0;
    for (double r : radii) n += is(image, degrees, r) ? 1 : 0;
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

    const auto seen = RunThrough(shot, 0.5 * (start + end), innerPx, outerPx, WhiteAt);
    if (!seen) {
      ADD_FAILURE() << "the arc is not drawn at all";
      continue;
    }
    // Two and a half pixels on the middle circle, as an angle: what the feathered edge, the
    // coverage threshold and the pixel grid may move a drawn edge by.
    const double pixelSlack = PIXEL_SLACK / (0.5 * (innerPx + outerPx)) * 180.0 / PI;
    EXPECT_NEAR(seen->to, end, pixelSlack) << "the arc's leading end";
    EXPECT_NEAR(seen->from, start, 0.25 + pixelSlack) << "the arc's trailing end";
    EXPECT_NEAR(seen->to - seen->from, width, 0.25 + 2.0 * pixelSlack) << "the drawn width";
  }
}

// The ring's gap, with the arc out of the way (an arc of no width is not drawn): the ring covers
// r - E to r, so its gap runs from r to r - E + 360, and both its edges must show within a
// quarter of a degree of that.
TEST_F(ArcOnScreenTest, EveryGapWidthShowsWhereTheDumpSaysWithinAQuarterDegree) {
  LaunchDrawn();
  StartRound();
  SettleBoard();
  Arc().CircleMesh().endAngle = 0.0f;
  const float gaps[] = {2.0f, 2.13f, 4.56f, 7.13f, 23.4f, 57.7f, 80.0f};
  for (const float gap : gaps) {
    SCOPED_TRACE(::testing::Message() << "gap of " << gap << " degrees");
    CurrentRing().CircleMesh().endAngle = 360.0f - gap;
    Frame();
    Image shot;
    ASSERT_TRUE(target->Renderer().ReadPixels(shot));
    const nlohmann::json dump = DumpState(*engine, *scene, FrameCount() - 1);
    const nlohmann::json* ring = nullptr;
    for (const auto& r : dump["rings"]) {
      if (r["name"] == CurrentRing().Owner().Name()) ring = &r;
    }
    ASSERT_NE(ring, nullptr);
    const double pixelsPerUnit = screenHeight / (2.0 * dump["camera"]["orthographicSize"].get<double>());
    const double scale = (*ring)["scale"].get<double>();
    const double innerPx = (*ring)["innerRadius"].get<double>() * scale * pixelsPerUnit;
    const double outerPx =
        ((*ring)["innerRadius"].get<double>() + (*ring)["circleWidth"].get<double>()) * scale * pixelsPerUnit;
    const double rotation = (*ring)["rotation"].get<double>();
    const double from = rotation;
    const double to = rotation - (*ring)["endAngle"].get<double>() + 360.0;

    const auto& c = (*ring)["color"];
    const Color colour{c[0].get<float>(), c[1].get<float>(), c[2].get<float>()};
    const auto seen = RunThrough(shot, 0.5 * (from + to), innerPx, outerPx,
                                 [&](const Image& i, double d, double r) { return BackgroundAt(i, d, r, colour); });
    if (!seen) {
      ADD_FAILURE() << "the gap is not drawn at all";
      continue;
    }
    const double pixelSlack = PIXEL_SLACK / (0.5 * (innerPx + outerPx)) * 180.0 / PI;
    EXPECT_NEAR(seen->from, from, pixelSlack) << "the gap's edge at the ring's station 0";
    EXPECT_NEAR(seen->to, to, 0.25 + pixelSlack) << "the gap's edge at the ring's end angle";
  }
}

}  // namespace
}  // namespace ovl::test
