// Rotations about every axis: the viewing-axis angle keeps reading back in [0, 360) exactly as
// before, Euler angles survive a round trip, a tilted parent keeps its children's placement, and
// a turn about y narrows what is drawn, in the world and in the UI.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Mesh.h"
#include "engine/SceneRenderer.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiSystem.h"

namespace ovl::test {
namespace {

// Follows a rotation from the angles set on an object to the pixels drawn for it. The first tests
// compare angles, quaternions and matrices directly, through set, read back and reparent. The last
// two render one rectangle into a RecordingBackend, flat and then turned 60 degrees about y, and
// measure the recorded vertices: the width must halve, as cos 60 is 0.5, and the height must stay.
// The UI test also checks that the hit area shrinks with the picture.
constexpr float DEG = 3.14159265358979323846f / 180.0f;

// Keeps every draw call's vertices; the frame itself is never shown.
class RecordingBackend : public RenderBackend {
 public:
  RecordingBackend(int w, int h) : width(w), height(h) {}
  int Width() const override { return width; }
  int Height() const override { return height; }
  // Clearing here leaves only the latest frame in the list, so a test can draw twice and find its
  // rectangle at index 0 both times.
  void BeginFrame(const Color&) override { draws.clear(); }
  void DrawTriangles(std::span<const DrawVertex> vertices, std::span<const int>, TextureId) override {
    // Copies the vertices because a span only views the caller's memory. The indices are dropped,
    // since extents need no triangles.
    draws.emplace_back(vertices.begin(), vertices.end());
  }
  TextTexture RenderText(std::string_view, int, bool) override { return {}; }
  void DestroyTexture(TextureId) override {}
  void EndFrame() override {}
  bool ReadPixels(Image&) override { return false; }

  // Horizontal extent of one draw's opaque vertices (the feathered fringe is transparent).
  float OpaqueWidth(std::size_t draw) const {
    // The range starts inverted, so the first opaque vertex sets both ends. With no opaque vertex
    // the result is about -2e9, which cannot pass for a width.
    float lo = 1e9f;
    float hi = -1e9f;
    for (const DrawVertex& v : draws.at(draw)) {
      if (v.color.a <= 0.0f) continue;
      lo = std::min(lo, v.x);
      hi = std::max(hi, v.x);
    }
    return hi - lo;
  }
  float OpaqueHeight(std::size_t draw) const {
    float lo = 1e9f;
    float hi = -1e9f;
    for (const DrawVertex& v : draws.at(draw)) {
      if (v.color.a <= 0.0f) continue;
      lo = std::min(lo, v.y);
      hi = std::max(hi, v.y);
    }
    return hi - lo;
  }

  int width;
  int height;
  std::vector<std::vector<DrawVertex>> draws;
};

::testing::AssertionResult SameAngles(glm::vec3 actual, glm::vec3 expected, float tolerance = 1e-3f) {
  for (int i = 0; i < 3; ++i) {
    float d = std::fabs(actual[i] - expected[i]);
    // Holds for angles within [0, 360), where the difference stays below a full turn: 359.9999
    // against 0 becomes 0.0001.
    d = std::min(d, 360.0f - d);  // 359.9999 and 0 are the same angle
    if (d > tolerance) {
      return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") vs ("
                                           << expected.x << ", " << expected.y << ", " << expected.z << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

class TransformRotationTest : public ::testing::Test {
 protected:
  Engine engine;
};

TEST_F(TransformRotationTest, TheViewingAxisAngleReadsBackExactlyAndKeepsAnyTilt) {
  GameObject& o = engine.scene.CreateObject("o");
  // One full turn comes off, 370.25 - 360 = 10.25. The fractions in this test are quarters and
  // halves, exact in a float, so it can demand equality.
  o.SetLocalRotationZ(370.25f);
  EXPECT_EQ(o.LocalRotationZ(), 10.25f);
  EXPECT_FALSE(o.IsTilted());
  o.SetLocalEulerAngles({0.0f, 30.0f, -90.0f});
  EXPECT_TRUE(o.IsTilted());
  EXPECT_EQ(o.LocalRotationZ(), 270.0f);
  o.SetLocalRotationZ(45.0f);
  EXPECT_EQ(o.LocalEulerAngles(), glm::vec3(0.0f, 30.0f, 45.0f)) << "setting z alone keeps the tilt";

  // Flat chains add their angles as plain numbers, as they always did.
  GameObject& parent = engine.scene.CreateObject("parent");
  GameObject& child = engine.scene.CreateObject("child", &parent);
  parent.SetLocalRotationZ(300.5f);
  child.SetLocalRotationZ(100.25f);
  // 300.5 + 100.25 = 400.75, brought back into range as 40.75.
  EXPECT_EQ(child.WorldRotationZ(), 40.75f);
  child.SetWorldRotationZ(10.0f);
  // The local angle is the world angle less the parent's: 10 - 300.5 = -290.5, which reads back as
  // 69.5.
  EXPECT_EQ(child.LocalRotationZ(), 69.5f);
}

struct EulerCase {
  std::string name;
  glm::vec3 degrees;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const EulerCase& c, std::ostream* out) { *out << c.name; }

class EulerRoundTrip : public ::testing::TestWithParam<EulerCase> {};

TEST_P(EulerRoundTrip, AnglesComeBackFromTheirRotation) {
  const glm::vec3 e = GetParam().degrees;
  EXPECT_TRUE(SameAngles(EulerFromRotation(RotationFromEuler(e)), e));
  // Applied about z first, then x, then y.
  const glm::quat expected = glm::angleAxis(e.y * DEG, glm::vec3(0, 1, 0)) * glm::angleAxis(e.x * DEG, glm::vec3(1, 0, 0)) *
                             glm::angleAxis(e.z * DEG, glm::vec3(0, 0, 1));
  // Rotated points are compared, not quaternions, because q and -q are the same rotation. The
  // three coordinates differ and none is zero, so a swapped axis or a wrong sign shows.
  const glm::vec3 p{1.0f, 2.0f, 3.0f};
  const glm::vec3 a = RotationFromEuler(e) * p;
  const glm::vec3 b = expected * p;
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// Each x lies within 90 degrees of zero, 300 counting as -60, so the angles are unique. At 90 the
// y and z turns share an axis, and beyond it the same rotation can read back as another triple.
INSTANTIATE_TEST_SUITE_P(Euler, EulerRoundTrip,
                         ::testing::Values(EulerCase{"None", {0, 0, 0}}, EulerCase{"ViewingAxisOnly", {0, 0, 250}},
                                           EulerCase{"SwingLeft", {0, 355, 0}}, EulerCase{"SwingRight", {0, 5, 0}},
                                           EulerCase{"AllThree", {20, 40, 60}}, EulerCase{"Steep", {80, 200, 330}},
                                           EulerCase{"Backwards", {300, 170, 10}}),
                         [](const ::testing::TestParamInfo<EulerCase>& p) { return p.param.name; });

TEST_F(TransformRotationTest, ReparentingUnderATiltedParentKeepsTheWorldRotation) {
  GameObject& parent = engine.scene.CreateObject("parent");
  parent.SetLocalEulerAngles({0.0f, 40.0f, 30.0f});
  GameObject& child = engine.scene.CreateObject("child");
  child.SetLocalPosition({3.0f, 1.0f, 0.0f});
  child.SetLocalRotationZ(75.0f);
  const glm::mat4 before = child.LocalToWorld();
  child.SetParent(&parent, true);
  const glm::mat4 after = child.LocalToWorld();
  // Comparing whole matrices checks position and scale along with rotation; glm indexes the column
  // first, then the row.
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(after[c][r], before[c][r], 1e-4f) << c << "," << r;
  }
  EXPECT_NEAR(child.WorldRotationZ(), 75.0f, 1e-3f);
  child.SetParent(nullptr, true);
  // The angles have been through quaternions twice by now, so rounding may leave a zero as
  // 359.9999, which plain equality would reject.
  EXPECT_TRUE(SameAngles(child.LocalEulerAngles(), {0.0f, 0.0f, 75.0f}));
}

TEST_F(TransformRotationTest, AWorldQuadTurnedAboutYIsDrawnNarrowerByTheCosine) {
  GameObject& cameraObject = engine.scene.CreateObject("camera");
  auto& camera = cameraObject.AddComponent<Camera>();
  // Half the visible height: 20 units over 400 pixels is 20 pixels a unit, so the 8 by 4 quad
  // measures 160 by 80 before it is turned.
  camera.orthographicSize = 10.0f;
  GameObject& quad = engine.scene.CreateObject("quad");
  auto mesh = std::make_shared<Mesh>("quad");
  const std::vector<glm::vec3> corners{{-4, -2, 0}, {-4, 2, 0}, {4, 2, 0}, {4, -2, 0}};
  const std::vector<int> triangles{0, 1, 2, 0, 2, 3};
  mesh->SetVertices(corners);
  mesh->SetTriangles(triangles);
  quad.AddComponent<MeshFilter>().mesh = mesh;
  quad.AddComponent<MeshRenderer>();

  RecordingBackend backend(400, 400);  // 20 pixels a unit
  SceneRenderer renderer;
  renderer.Draw(engine, &camera, backend);
  ASSERT_EQ(backend.draws.size(), 1u);
  EXPECT_NEAR(backend.OpaqueWidth(0), 160.0f, 0.01f);

  quad.SetLocalEulerAngles({0.0f, 60.0f, 0.0f});
  renderer.Draw(engine, &camera, backend);
  ASSERT_EQ(backend.draws.size(), 1u);
  EXPECT_NEAR(backend.OpaqueWidth(0), 80.0f, 0.01f);
  EXPECT_NEAR(backend.OpaqueHeight(0), 80.0f, 0.01f) << "a turn about y leaves the height";
}

TEST_F(TransformRotationTest, AUiElementTurnedAboutYIsDrawnAndHitNarrower) {
  engine.ui = std::make_unique<UiSystem>(engine.scene);
  engine.SetScreenSize(1080, 1920);
  GameObject& canvasObject = engine.scene.CreateObject("canvas");
  canvasObject.AddComponent<Canvas>();
  GameObject& panel = engine.scene.CreateObject("panel", &canvasObject);
  auto& rt = panel.AddComponent<RectTransform>();
  rt.sizeDelta = {400.0f, 100.0f};
  panel.AddComponent<UiImage>();
  panel.AddComponent<UiButton>();

  RecordingBackend backend(1080, 1920);
  SceneRenderer renderer;
  // With no camera given, the panel is the one thing drawn.
  renderer.Draw(engine, nullptr, backend);
  ASSERT_EQ(backend.draws.size(), 1u);
  EXPECT_NEAR(backend.OpaqueWidth(0), 400.0f, 0.01f);

  panel.SetLocalEulerAngles({0.0f, 60.0f, 0.0f});
  renderer.Draw(engine, nullptr, backend);
  ASSERT_EQ(backend.draws.size(), 1u);
  EXPECT_NEAR(backend.OpaqueWidth(0), 200.0f, 0.01f);
  EXPECT_NEAR(backend.OpaqueHeight(0), 100.0f, 0.01f);
  const UiRect r = engine.ui->ScreenRect(panel);
  EXPECT_NEAR(r.width, 200.0f, 0.01f);
  EXPECT_NEAR(r.x, 540.0f - 100.0f, 0.01f) << "narrowed about its pivot";
  // The flat panel reached from 340 to 740 across; turned, it covers 440 to 640. The point at 390
  // was inside before and must now miss, while 450 still hits.
  EXPECT_EQ(engine.ui->HitTest({540.0f - 150.0f, 960.0f}), nullptr) << "outside the narrowed rectangle";
  EXPECT_NE(engine.ui->HitTest({540.0f - 90.0f, 960.0f}), nullptr);
}

}  // namespace
}  // namespace ovl::test
