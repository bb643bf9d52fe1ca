// The first frame of a launch and a few start-up mends: an event in frame 0 reaches the menu,
// the arc is in its gap from the first frame drawn, the save file never claims the tutorial was
// seen, and the dump shows the board's geometry.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "app/StateDump.h"
#include "data/PlayerDataCodec.h"
#include "engine/GameObject.h"
#include "engine/Files.h"
#include "engine/SceneRenderer.h"
#include "engine/sdl/OffscreenTarget.h"
#include "tests/support/GameFixture.h"

namespace ovl::test {
namespace {

namespace fs = std::filesystem;

class FirstFrameTest : public GameFixture {
 protected:
  // The texts give their textures back to the drawing target on the way out: it goes last.
  void TearDown() override {
    scene.reset();
    engine.reset();
  }
  std::unique_ptr<OffscreenTarget> target;
};

TEST_F(FirstFrameTest, APressInTheVeryFirstFrameReachesThePlayButton) {
  Build();
  ASSERT_FALSE(Ui().ShowsMainMenu()) << "nothing is open before the first frame";
  GameObject* play = scene->Control("playButton");
  ASSERT_NE(play, nullptr);
  // Where the play button will be once the menu opens: laid out from the same anchors.
  FrameInput down;
  down.pointerDown = true;
  down.pointerHeld = true;
  down.pointerPosition = engine->ui->ScreenRect(*play).Center();
  Frame(down);
  FrameInput up;
  up.pointerUp = true;
  up.pointerPosition = down.pointerPosition;
  Frame(up);
  EXPECT_FALSE(Ui().ShowsMainMenu());
  EXPECT_FALSE(C().IsGameOver()) << "a round has started";
}

TEST_F(FirstFrameTest, TheFirstFrameDrawsTheArcInItsGap) {
  Build();
  std::string error;
  target = OffscreenTarget::Create(screenWidth / 2, screenHeight / 2, OVALITH_TEST_ASSETS_DIR "/Fonts", &error);
  ASSERT_NE(target, nullptr) << error;
  engine->BeginFrame({}, DT);
  engine->Update();
  SceneRenderer renderer;
  renderer.Draw(*engine, &scene->MainCamera(), target->Renderer());
  engine->EndFrame();
  Image image;
  ASSERT_TRUE(target->Renderer().ReadPixels(image));

  const MeshRenderer* arcRenderer = Arc().Owner().GetComponent<MeshRenderer>();
  ASSERT_NE(arcRenderer, nullptr);
  EXPECT_TRUE(arcRenderer->enabled);
  ASSERT_NE(Arc().CircleMesh().mesh, nullptr);
  EXPECT_FALSE(Arc().CircleMesh().mesh->Triangles().empty());

  // The middle of the arc, and the middle of the ring's gap: the same screen point, and white.
  const float arcSize = Arc().CircleMesh().endAngle;
  const float gap = 360.0f - CurrentRing().CircleMesh().endAngle;
  ASSERT_FLOAT_EQ(arcSize, gap);
  const float clockwise = (arcSize * 0.5f - Arc().Owner().WorldRotationZ()) * 3.14159265f / 180.0f;
  const float radius = Arc().CircleMesh().innerRadius + Arc().CircleMesh().circleWidth * 0.5f;
  const float pixelsPerUnit = static_cast<float>(image.height) / (2.0f * scene->MainCamera().orthographicSize);
  const int x = static_cast<int>(std::lround(image.width * 0.5f + radius * std::sin(clockwise) * pixelsPerUnit));
  const int y = static_cast<int>(std::lround(image.height * 0.5f - radius * std::cos(clockwise) * pixelsPerUnit));
  ASSERT_GE(x, 0);
  ASSERT_LT(x, image.width);
  ASSERT_GE(y, 0);
  ASSERT_LT(y, image.height);
  const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) * 4;
  EXPECT_GT(image.rgba[at], 240) << "red at " << x << "," << y;
  EXPECT_GT(image.rgba[at + 1], 240) << "green";
  EXPECT_GT(image.rgba[at + 2], 240) << "blue";
}

TEST_F(FirstFrameTest, TheDumpShowsTheCentreRadiusAndTheRingWidth) {
  Launch();
  const nlohmann::json dump = DumpState(*engine, *scene, 0);
  ASSERT_TRUE(dump["controller"].contains("centerRadius"));
  ASSERT_TRUE(dump["controller"].contains("startArcWidth"));
  EXPECT_FLOAT_EQ(dump["controller"]["centerRadius"].get<float>(), C().CenterRadius());
  EXPECT_FLOAT_EQ(dump["controller"]["startArcWidth"].get<float>(), C().StartArcWidth());
  EXPECT_GT(C().CenterRadius(), 0.0f);
  EXPECT_GT(C().StartArcWidth(), 0.0f);
}

// The save file's seenTutorial byte: written false whatever the stored record said.
class SavedTutorialFlag : public GameFixture {
 protected:
  std::vector<std::uint8_t> SaveBytes() const {
    return ReadFileBytes(dataDir.Path() / "data" / "info.dat").ValueOr(std::vector<std::uint8_t>{});
  }
};

TEST_F(SavedTutorialFlag, AStoredTrueIsWrittenBackAsFalse) {
  fs::create_directories(dataDir.Path() / "data");
  const std::vector<std::uint8_t> stored = EncodePlayerData(PlayerData{true, 12});
  {
    std::ofstream out(dataDir.Path() / "data" / "info.dat", std::ios::binary);
    out.write(reinterpret_cast<const char*>(stored.data()), static_cast<std::streamsize>(stored.size()));
  }
  // The flag is the byte just before the last five (the score and the end record).
  const std::size_t flag = stored.size() - 6;
  ASSERT_EQ(stored[flag], 1);
  Launch();
  EXPECT_EQ(Data().TopScore(), 12);
  Data().SetCurrentScore(15);
  Data().CompleteLevel();
  const std::vector<std::uint8_t> saved = SaveBytes();
  ASSERT_EQ(saved.size(), stored.size());
  EXPECT_EQ(saved[flag], 0);
  EXPECT_EQ(saved, EncodePlayerData(PlayerData{false, 15}));
  const auto bytes = Data().PlayerDataToBytes();
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ((*bytes)[flag], 0) << "the bytes handed out are the saved ones";
}

}  // namespace
}  // namespace ovl::test
