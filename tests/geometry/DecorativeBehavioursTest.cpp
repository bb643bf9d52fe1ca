// The small behaviours: the gentle swing, and the two mesh previews driven frame by frame.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Mesh.h"
#include "geometry/BuildCircleMesh.h"
#include "geometry/BuildFilledCircleMesh.h"
#include "geometry/SinusWiggle.h"
#include "geometry/TestFilled.h"
#include "geometry/TestProgress.h"

namespace ovl::test {
namespace {

class DecorativeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetSink([this](LogLevel level, std::string_view, const GameObject*) {
      if (level == LogLevel::Warning) ++warnings;
    });
  }
  void TearDown() override { Log::SetSink(nullptr); }
  void Frame(float dt = 1.0f / 60.0f) {
    engine.BeginFrame({}, dt);
    engine.Update();
    engine.EndFrame();
  }
  GameObject& Drawable(const std::string& name) {
    GameObject& o = engine.scene.CreateObject(name);
    o.AddComponent<MeshFilter>();
    o.AddComponent<MeshRenderer>();
    return o;
  }

  Engine engine;
  int warnings = 0;
};

TEST_F(DecorativeTest, AStillWiggleLeavesTheRotationAlone) {
  GameObject& o = engine.scene.CreateObject("title");
  o.SetLocalEulerAngles({0.0f, 0.0f, 30.0f});
  auto& wiggle = o.AddComponent<SinusWiggle>();
  EXPECT_FALSE(wiggle.animate);
  EXPECT_FLOAT_EQ(wiggle.multiplier, 5.0f);
  EXPECT_FLOAT_EQ(wiggle.timeFactor, 0.5f);
  for (int i = 0; i < 120; ++i) Frame();
  EXPECT_EQ(o.LocalEulerAngles(), glm::vec3(0.0f, 0.0f, 30.0f));
}

TEST_F(DecorativeTest, AnAnimatedWiggleSetsTheWorldRotationToItsSwing) {
  // Under a parent turned in the screen plane: the swing replaces the world rotation entirely.
  GameObject& parent = engine.scene.CreateObject("parent");
  parent.SetLocalRotationZ(40.0f);
  GameObject& o = engine.scene.CreateObject("title", &parent);
  o.SetLocalRotationZ(15.0f);
  auto& wiggle = o.AddComponentWith<SinusWiggle>([](SinusWiggle& w) { w.animate = true; });
  // Frame 0 runs at game time 0, every later frame 0.25 s on: frame 13 is at 3.25 s.
  for (int i = 0; i < 14; ++i) Frame(0.25f);
  ASSERT_DOUBLE_EQ(engine.time.time, 3.25);
  const float expected = std::sin(3.25f * 0.5f) * 5.0f;  // about 4.99 degrees
  const glm::vec3 world = EulerFromRotation(o.WorldRotation());
  EXPECT_NEAR(world.x, 0.0f, 1e-3f);
  EXPECT_NEAR(world.y, expected, 1e-3f);
  EXPECT_NEAR(std::fmod(world.z + 180.0f, 360.0f) - 180.0f, 0.0f, 1e-3f);
  EXPECT_NEAR(wiggle.AngleAt(3.25), expected, 1e-5f);

  // Later in the cycle the swing is to the other side.
  for (int i = 0; i < 24; ++i) Frame(0.25f);  // 9.25 s: sin(4.625) < 0
  const float later = std::sin(9.25f * 0.5f) * 5.0f;
  ASSERT_LT(later, 0.0f);
  EXPECT_NEAR(EulerFromRotation(o.WorldRotation()).y, 360.0f + later, 1e-3f);
}

TEST_F(DecorativeTest, TestFilledBreathesTheRadiusFromWhatItRemembered) {
  GameObject& o = Drawable("disc");
  auto& disc = o.AddComponentWith<BuildFilledCircleMesh>([](BuildFilledCircleMesh& d) { d.radius = 20.0f; });
  auto& test = o.AddComponentWith<TestFilled>([&](TestFilled& t) { t.circle = &disc; });
  for (int i = 0; i < 200; ++i) {
    Frame();
    const double now = engine.time.time;
    ASSERT_NEAR(disc.radius, 20.0f * std::fabs(std::sin(static_cast<float>(now) * 0.5f)), 1e-4f) << now;
  }
  EXPECT_FLOAT_EQ(test.RememberRadius(), 20.0f);
  EXPECT_EQ(disc.elements, 16) << "the count is left alone";
}

TEST_F(DecorativeTest, TestFilledWithElementsNeverDrivesTheDiscBelowATriangle) {
  GameObject& o = Drawable("disc");
  auto& disc = o.AddComponentWith<BuildFilledCircleMesh>([](BuildFilledCircleMesh& d) { d.elements = 60; });
  auto& test = o.AddComponentWith<TestFilled>([&](TestFilled& t) {
    t.circle = &disc;
    t.animateElements = true;
  });
  int lowest = 1000;
  int highest = 0;
  // A little over one whole cycle of 2 pi seconds, through both zeros of the sine.
  int previous = disc.elements;
  for (int i = 0; i < 400; ++i) {
    Frame();
    lowest = std::min(lowest, disc.elements);
    highest = std::max(highest, disc.elements);
    // The disc steps before its driver in a frame: it shows the count of the frame before.
    ASSERT_EQ(disc.mesh->Triangles().size(), 3u * static_cast<std::size_t>(previous)) << i;
    previous = disc.elements;
  }
  EXPECT_EQ(test.RememberElements(), 60);
  EXPECT_EQ(lowest, 3);
  EXPECT_GE(highest, 59);
  EXPECT_EQ(warnings, 0) << "the disc never had a reason to warn";
  EXPECT_FLOAT_EQ(disc.radius, 50.0f) << "the radius is left alone";
}

class TestProgressRun : public DecorativeTest {
 protected:
  BuildCircleMesh& Sector(TestProgress*& progress, bool startAngle, bool both) {
    GameObject& o = Drawable("sector");
    auto& mesh = o.AddComponentWith<BuildCircleMesh>([](BuildCircleMesh& m) { m.endAngle = 0.0f; });
    progress = &o.AddComponentWith<TestProgress>([&](TestProgress& t) {
      t.circle = &mesh;
      t.startAngleInsteadOfEndAngle = startAngle;
      t.bothAngles = both;
    });
    return mesh;
  }
};

TEST_F(TestProgressRun, GrowsToAFullTurnInTwelveSecondsHoldsThenStartsAgain) {
  TestProgress* progress = nullptr;
  BuildCircleMesh& sector = Sector(progress, false, false);
  std::vector<float> ends;
  std::vector<bool> full;
  for (int i = 0; i < 900; ++i) {
    Frame();
    ends.push_back(sector.endAngle);
    full.push_back(sector.fullCircle);
  }
  // 30 degrees a second: 0.5 a frame, 360 after 720 frames, past 380 after 761.
  EXPECT_FLOAT_EQ(ends[0], 0.5f);
  EXPECT_FLOAT_EQ(ends[359], 180.0f);
  EXPECT_FLOAT_EQ(ends[719], 360.0f);
  for (int i = 1; i < 760; ++i) ASSERT_GT(ends[static_cast<std::size_t>(i)], ends[static_cast<std::size_t>(i) - 1]) << i;
  EXPECT_EQ(ends[760], 0.0f) << "starts again";
  EXPECT_FLOAT_EQ(ends[761], 0.5f);
  // The sector steps before its driver in a frame, so it draws the angle of the frame before.
  int held = 0;
  for (int i = 0; i < 762; ++i) held += full[static_cast<std::size_t>(i)] ? 1 : 0;
  EXPECT_NEAR(held / 60.0, 0.67, 0.02) << "a full circle for about two thirds of a second";
  EXPECT_TRUE(full[760]);
  EXPECT_FALSE(full[761]);
}

TEST_F(TestProgressRun, BothAnglesOpenAndCloseSymmetricallyAboutTheBottom) {
  TestProgress* progress = nullptr;
  BuildCircleMesh& sector = Sector(progress, false, true);
  float widest = 0.0f;
  for (int i = 0; i < 760; ++i) {
    Frame();
    ASSERT_FLOAT_EQ(sector.startAngle + sector.endAngle, 360.0f) << i;
    ASSERT_LE(sector.startAngle, 180.0f);
    widest = std::max(widest, sector.startAngle);
    if (progress->Prog() <= 180.0f) {
      ASSERT_FLOAT_EQ(sector.startAngle, progress->Prog());
    } else {
      ASSERT_FLOAT_EQ(sector.startAngle, 360.0f - progress->Prog());
    }
  }
  EXPECT_FLOAT_EQ(widest, 180.0f);
}

TEST_F(TestProgressRun, StartAngleModeLeavesTheEndAlone) {
  TestProgress* progress = nullptr;
  BuildCircleMesh& sector = Sector(progress, true, true);  // the start angle wins over both
  sector.endAngle = 360.0f;
  for (int i = 0; i < 240; ++i) Frame();
  EXPECT_FLOAT_EQ(sector.startAngle, 120.0f);
  EXPECT_FLOAT_EQ(sector.endAngle, 360.0f);
}

}  // namespace
}  // namespace ovl::test
