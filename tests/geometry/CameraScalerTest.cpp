// The camera's fit: narrower screens than 19:32 see more height so the width stays, wider ones
// are left alone, a resized window fits again from the cameras' own sizes, and the game's board
// stays on a tall phone screen.

#include <gtest/gtest.h>

#include <string>

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "geometry/CameraScaler.h"
#include "tests/support/GameFixture.h"

namespace ovl::test {
namespace {

struct FitCase {
  std::string name;
  int width;
  int height;
  float expected;  // the fitted size of a camera of size 10
};
void PrintTo(const FitCase& c, std::ostream* out) { *out << c.name; }

class CameraFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(CameraFit, DividesBySmallFactorsOnly) {
  const FitCase& c = GetParam();
  Engine engine;
  engine.SetScreenSize(c.width, c.height);
  GameObject& o = engine.scene.CreateObject("Main Camera");
  auto& camera = o.AddComponent<Camera>();
  camera.orthographicSize = 10.0f;
  auto& other = engine.scene.CreateObject("UI Camera").AddComponent<Camera>();
  other.orthographicSize = 4.0f;
  o.AddComponentWith<CameraScaler>([&](CameraScaler& s) { s.cameras = {&camera, &other}; });
  EXPECT_NEAR(camera.orthographicSize, c.expected, 1e-3f);
  EXPECT_NEAR(other.orthographicSize, c.expected * 0.4f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Screens, CameraFit,
                         ::testing::Values(FitCase{"NineBySixteen", 1080, 1920, 10.5556f},
                                           FitCase{"ThreeByFour", 768, 1024, 10.0f},
                                           FitCase{"TheLayoutsOwn", 608, 1024, 10.0f},
                                           FitCase{"TallPhone", 1080, 2400, 13.1944f},
                                           FitCase{"Landscape", 1920, 1080, 10.0f}),
                         [](const ::testing::TestParamInfo<FitCase>& p) { return p.param.name; });

TEST(CameraScalerResize, FitsAgainFromTheOriginalSizeOnEveryResize) {
  Engine engine;
  engine.SetScreenSize(768, 1024);  // wide enough: nothing to do yet
  GameObject& o = engine.scene.CreateObject("Main Camera");
  auto& camera = o.AddComponent<Camera>();
  camera.orthographicSize = 10.0f;
  o.AddComponentWith<CameraScaler>([&](CameraScaler& s) { s.cameras = {&camera}; });
  EXPECT_FLOAT_EQ(camera.orthographicSize, 10.0f);

  engine.SetScreenSize(540, 960);  // narrowed to 9:16
  EXPECT_NEAR(camera.orthographicSize, 10.5556f, 1e-3f);
  engine.SetScreenSize(540, 960);  // the same size again is no resize
  engine.SetScreenSize(1080, 1920);  // same shape, larger: the same fit, not a second one
  EXPECT_NEAR(camera.orthographicSize, 10.5556f, 1e-3f);
  engine.SetScreenSize(1080, 2400);
  EXPECT_NEAR(camera.orthographicSize, 13.1944f, 1e-3f);
  engine.SetScreenSize(768, 1024);  // grown back
  EXPECT_FLOAT_EQ(camera.orthographicSize, 10.0f);
  for (int i = 0; i < 5; ++i) {
    engine.SetScreenSize(500, 1000 + i);
    engine.SetScreenSize(768, 1024);
  }
  EXPECT_FLOAT_EQ(camera.orthographicSize, 10.0f) << "shrinking and growing back never compounds";
}

TEST(CameraScalerResize, AHiddenCameraObjectStillHearsTheResize) {
  Engine engine;
  engine.SetScreenSize(768, 1024);
  GameObject& o = engine.scene.CreateObject("Main Camera");
  auto& camera = o.AddComponent<Camera>();
  camera.orthographicSize = 10.0f;
  o.AddComponentWith<CameraScaler>([&](CameraScaler& s) { s.cameras = {&camera}; });
  o.SetActive(false);
  engine.SetScreenSize(1080, 1920);
  EXPECT_NEAR(camera.orthographicSize, 10.5556f, 1e-3f);
}

// The game on a tall phone screen: at scale 1 the outer ring must fit across.
class BoardOnTallScreen : public GameFixture {};

TEST_F(BoardOnTallScreen, TheWholeBoardStaysVisible) {
  for (const auto& [w, h] : {std::pair{1080, 2400}, std::pair{1080, 1920}, std::pair{720, 1600}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    screenWidth = w;
    screenHeight = h;
    Launch();
    const float halfWidth = scene->MainCamera().orthographicSize * static_cast<float>(w) / static_cast<float>(h);
    const float outerEdge = CurrentRing().CircleMesh().innerRadius + CurrentRing().CircleMesh().circleWidth;
    EXPECT_GT(halfWidth, outerEdge * 1.02f) << "a margin of at least 2% on each side";
    EXPECT_LT(halfWidth, outerEdge * 1.2f) << "and the board still fills the width";
  }
}

// A window resized while the game runs fits again on the next frame's screen size.
TEST_F(BoardOnTallScreen, AResizedWindowRefitsTheGamesCamera) {
  Launch();
  const float original = scene->MainCamera().orthographicSize;
  engine->SetScreenSize(1080, 2400);
  Frame();
  EXPECT_GT(scene->MainCamera().orthographicSize, original);
  engine->SetScreenSize(1080, 1920);
  Frame();
  EXPECT_FLOAT_EQ(scene->MainCamera().orthographicSize, original);
}

}  // namespace
}  // namespace ovl::test
