// The mesh preview: its pieces animate as their behaviours say, it draws them where their labels
// are.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <nlohmann/json.hpp>

#include "app/PreviewScene.h"
#include "app/SceneValues.h"
#include "engine/Audio.h"
#include "engine/GameObject.h"
#include "engine/Prefs.h"
#include "engine/SceneRenderer.h"
#include "engine/sdl/OffscreenTarget.h"
#include "engine/ui/UiSystem.h"
#include "geometry/BuildCircleMesh.h"
#include "geometry/BuildFilledCircleMesh.h"
#include "tests/support/TestSupport.h"

namespace ovl::test {
namespace {

namespace fs = std::filesystem;

// Each test gets its own 270 by 480 offscreen target, engine and preview. Frame() advances and
// draws the scene by one step, and PixelAt() then looks up world points in the image read back
// from the target.
class PreviewSceneTest : public ::testing::Test {
 protected:
  static constexpr int WIDTH = 270;
  static constexpr int HEIGHT = 480;
  void SetUp() override {
    // The UI system and the screen size are in place before PreviewScene is built on the engine.
    engine.ui = std::make_unique<UiSystem>(engine.scene);
    engine.SetScreenSize(WIDTH, HEIGHT);
    std::string error;
    target = OffscreenTarget::Create(WIDTH, HEIGHT, OVALITH_TEST_ASSETS_DIR "/Fonts", &error);
    // A fatal failure here ends SetUp() and makes gtest skip the test body, so no test runs with a
    // null target or preview.
    ASSERT_NE(target, nullptr) << error;
    preview = std::make_unique<PreviewScene>(engine);
  }
  void Frame() {
    // The step is a constant, so the animation time depends on the number of calls and not on the
    // machine's speed.
    engine.BeginFrame({}, 1.0f / 60.0f);
    engine.Update();
    renderer.Draw(engine, &preview->MainCamera(), target->Renderer());
    engine.EndFrame();
  }
  // The pixel under a world point, through the preview's camera.
  Color PixelAt(const Image& image, glm::vec3 world) const {
    // The orthographic size is half the view's height in world units: a size of 40 on a 480 pixel
    // image would give 480 / 80 = 6 pixels a unit.
    const float ppu = static_cast<float>(image.height) / (2.0f * preview->MainCamera().orthographicSize);
    const int x = static_cast<int>(std::lround(image.width * 0.5f + world.x * ppu));
    // World y grows upwards and image rows grow downwards, hence the minus. World (0, 0) lands on
    // pixel (135, 240), which takes the camera to be centred there.
    const int y = static_cast<int>(std::lround(image.height * 0.5f - world.y * ppu));
    // Rows follow each other without padding, four bytes a pixel. The world point must lie inside
    // the view, as the index is used unchecked.
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) * 4;
    return {image.rgba[at] / 255.0f, image.rgba[at + 1] / 255.0f, image.rgba[at + 2] / 255.0f, 1.0f};
  }

  std::unique_ptr<OffscreenTarget> target;  // outlives the engine: texts give their textures back
  Engine engine;
  SceneRenderer renderer;
  // Declared last, so it is destroyed first, while the engine it was built on still exists.
  std::unique_ptr<PreviewScene> preview;
};

TEST_F(PreviewSceneTest, EveryPieceMovesAsItsBehaviourSays) {
  for (int i = 0; i < 120; ++i) Frame();  // frame 119 runs at 119/60 s
  const float now = static_cast<float>(engine.time.time);
  const float s = std::fabs(std::sin(now * 0.5f));
  // At 119/60 s the sine is about 0.837, so the radius is near 9.21 and the element count is 50.2
  // cut down to 50.
  EXPECT_NEAR(preview->RadiusDisc().radius, 11.0f * s, 1e-4f);
  EXPECT_EQ(preview->ElementsDisc().elements, static_cast<int>(60.0f * s));
  EXPECT_FLOAT_EQ(preview->EndAngleSector().endAngle, 60.0f);
  EXPECT_FLOAT_EQ(preview->StartAngleSector().startAngle, 60.0f);
  EXPECT_FLOAT_EQ(preview->BothAnglesSector().startAngle, 60.0f);
  EXPECT_FLOAT_EQ(preview->BothAnglesSector().endAngle, 300.0f);
  EXPECT_TRUE(preview->WiggleSector().IsTilted());

  Image image;
  ASSERT_TRUE(target->Renderer().ReadPixels(image));
  // The breathing disc's centre is in its colour, the background between the columns is not.
  EXPECT_TRUE(SameColor(PixelAt(image, preview->RadiusDisc().Owner().WorldPosition()), scene::RING_COLORS[4], 0.02f));
  EXPECT_TRUE(SameColor(PixelAt(image, {0.0f, 30.0f, 0.0f}), scene::BACKGROUND, 0.02f));

  const nlohmann::json dump = preview->Dump(119);
  EXPECT_FLOAT_EQ(dump["preview"]["endAngle"]["endAngle"].get<float>(), 60.0f);
  EXPECT_EQ(dump["preview"]["animateElements"]["elements"].get<int>(), preview->ElementsDisc().elements);
}

TEST_F(PreviewSceneTest, LabelsStayUnderTheirPiecesOnEveryShape) {
  for (const auto& [w, h] : {std::pair{270, 480}, std::pair{960, 600}, std::pair{540, 1200}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    engine.SetScreenSize(w, h);
    engine.BeginFrame({}, 1.0f / 60.0f);
    engine.Update();  // no drawing: the target keeps its own size
    engine.EndFrame();
    // Read after the update, so a camera size that follows the screen's shape is already the new
    // one.
    const float ppu = static_cast<float>(h) / (2.0f * preview->MainCamera().orthographicSize);
    for (const auto& [label, piece] : {std::pair{"radiusTitle", "Radius Disc"}, std::pair{"wiggleMode", "Wiggle Sector"}}) {
      GameObject* l = engine.scene.Find(label);
      GameObject* p = engine.scene.Find(piece);
      ASSERT_NE(l, nullptr);
      ASSERT_NE(p, nullptr);
      const float pieceX = w * 0.5f + p->WorldPosition().x * ppu;
      const float pieceY = h * 0.5f - p->WorldPosition().y * ppu;
      // Screen rectangles count y downwards, so a label under its piece has the larger y. At 600
      // pixels high it may be less than 150 below.
      const UiRect r = engine.ui->ScreenRect(*l);
      EXPECT_NEAR(r.Center().x, pieceX, 1.0f) << label;
      EXPECT_GT(r.Center().y, pieceY) << label << " is below its piece";
      EXPECT_LT(r.Center().y - pieceY, 0.25f * h) << label << " and near it";
    }
  }
}

}  // namespace
}  // namespace ovl::test
