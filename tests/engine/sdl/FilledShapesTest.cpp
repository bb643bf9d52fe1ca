// Shapes drawn into memory are filled once each from their outlines, with exact area coverage:
// an edge pixel takes the share of its area a shape covers, a ring is filled around its hole, a
// mesh without an outline is filled from its triangles, shapes meeting edge to edge leave no
// seam, and the game's screens look as they did when every mesh went out as feathered
// triangles (within the anti-aliasing of an edge).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Mesh.h"
#include "engine/SceneRenderer.h"
#include "engine/ShapeOutline.h"
#include "engine/sdl/OffscreenTarget.h"
#include "engine/sdl/PolygonFill.h"
#include "engine/sdl/SdlRenderBackend.h"
#include "geometry/BuildCircleMesh.h"
#include "tests/support/GameFixture.h"

namespace ovl::test {
namespace {

constexpr double PI = 3.14159265358979323846;
constexpr int E = Mesh::CONTOUR_END;

std::vector<glm::vec2> Grown(const std::vector<glm::vec2>& points, const std::vector<int>& ends, float by) {
  std::vector<glm::vec2> out;
  GrowContours(points, ends, by, out);
  return out;
}

::testing::AssertionResult SamePoints(const std::vector<glm::vec2>& actual, const std::vector<glm::vec2>& expected) {
  if (actual.size() != expected.size()) return ::testing::AssertionFailure() << actual.size() << " points";
  for (std::size_t i = 0; i < actual.size(); ++i) {
    if (glm::length(actual[i] - expected[i]) > 1e-4f)
      return ::testing::AssertionFailure() << "point " << i << " at (" << actual[i].x << ", " << actual[i].y
                                           << "), expected (" << expected[i].x << ", " << expected[i].y << ")";
  }
  return ::testing::AssertionSuccess();
}

TEST(ShapeOutlineTest, GrowingMovesEveryEdgeOutAndAHoleIn) {
  // Either way round, a square grows to the same square.
  EXPECT_TRUE(SamePoints(Grown({{10, 10}, {20, 10}, {20, 20}, {10, 20}}, {4}, 0.5f),
                         {{9.5f, 9.5f}, {20.5f, 9.5f}, {20.5f, 20.5f}, {9.5f, 20.5f}}));
  EXPECT_TRUE(SamePoints(Grown({{10, 10}, {10, 20}, {20, 20}, {20, 10}}, {4}, 0.5f),
                         {{9.5f, 9.5f}, {9.5f, 20.5f}, {20.5f, 20.5f}, {20.5f, 9.5f}}));
  // A frame: the outside grows, the hole (turning the other way) shrinks.
  EXPECT_TRUE(SamePoints(Grown({{0, 0}, {30, 0}, {30, 30}, {0, 30}, {10, 10}, {10, 20}, {20, 20}, {20, 10}}, {4, 8}, 1.0f),
                         {{-1, -1}, {31, -1}, {31, 31}, {-1, 31}, {11, 11}, {11, 19}, {19, 19}, {19, 11}}));
  // A point given twice keeps its place in the list and moves with its corner.
  EXPECT_TRUE(SamePoints(Grown({{10, 10}, {20, 10}, {20, 10}, {20, 20}, {10, 20}}, {5}, 0.5f),
                         {{9.5f, 9.5f}, {20.5f, 9.5f}, {20.5f, 9.5f}, {20.5f, 20.5f}, {9.5f, 20.5f}}));
}

DrawVertex Point(float x, float y) { return {x, y, Color::White()}; }

TEST(ShapeOutlineTest, TrianglesBecomeContoursAllTurnedOneWay) {
  const std::vector<DrawVertex> points = {Point(0, 0), Point(10, 0), Point(10, 10), Point(0, 10), Point(5, 5)};
  // The quad's two triangles wound opposite ways, one with no area, one with a missing vertex.
  const std::vector<int> indices = {0, 1, 2, 0, 3, 2, 0, 4, 2, 0, 1, 9};
  std::vector<glm::vec2> out;
  std::vector<int> ends;
  AppendTriangleContours(points, indices, out, ends);
  EXPECT_EQ(ends, (std::vector<int>{3, 6}));
  EXPECT_TRUE(SamePoints(out, {{0, 0}, {10, 0}, {10, 10}, {0, 0}, {10, 10}, {0, 10}}));
}

TEST(ShapeOutlineTest, TrianglesOutlineIsTheirOutsideOnly) {
  // A fan of four triangles round a centre (4), one of them wound the other way: the rim alone.
  const std::vector<glm::vec3> fan = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {5, 5, 0}};
  std::vector<int> outline;
  TriangleOutline(fan, std::vector<int>{4, 0, 1, 4, 1, 2, 4, 3, 2, 4, 3, 0}, outline);
  ASSERT_EQ(outline.size(), 5u);
  EXPECT_EQ(outline.back(), E);
  // The rim's four corners once each, in order round it (either starting point).
  std::vector<int> rim(outline.begin(), outline.end() - 1);
  std::rotate(rim.begin(), std::find(rim.begin(), rim.end(), 0), rim.end());
  EXPECT_EQ(rim, (std::vector<int>{0, 1, 2, 3}));
  // Two triangles meeting at a corner: all six of their edges, walked in one loop or two; one
  // with no area adds nothing.
  TriangleOutline(fan, std::vector<int>{0, 1, 4, 2, 3, 4, 0, 4, 2}, outline);
  const auto ends = std::count(outline.begin(), outline.end(), E);
  EXPECT_GE(ends, 1);
  EXPECT_EQ(outline.size() - static_cast<std::size_t>(ends), 6u);
}

TEST(ShapeOutlineTest, AContourWithAVertexTheMeshLacksIsLeftOut) {
  Mesh mesh;
  const std::vector<int> contours = {0, 1, 2, E, 0, 7, 2, E, 1, 2};  // the last one never closed
  mesh.SetContours(contours);
  const std::vector<DrawVertex> points = {Point(0, 0), Point(10, 0), Point(10, 10)};
  std::vector<glm::vec2> out;
  std::vector<int> ends;
  EXPECT_TRUE(AppendMeshContours(mesh, points, out, ends));
  EXPECT_EQ(ends, (std::vector<int>{3}));
  EXPECT_TRUE(SamePoints(out, {{0, 0}, {10, 0}, {10, 10}}));
  mesh.Clear();
  EXPECT_TRUE(mesh.Contours().empty());
  EXPECT_FALSE(AppendMeshContours(mesh, points, out, ends));
}

// A 400 x 400 offscreen frame, one world unit a pixel: world (x, y) is pixel (200 + x, 200 - y).
class FilledShapesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    target = OffscreenTarget::Create(400, 400, OVALITH_TEST_ASSETS_DIR "/Fonts", &error);
    ASSERT_NE(target, nullptr) << error;
    GameObject& cameraObject = engine.scene.CreateObject("camera");
    camera = &cameraObject.AddComponent<Camera>();
    camera->orthographicSize = 200.0f;
    camera->backgroundColor = Color::Black();
  }
  GameObject& Shape(const char* name, std::shared_ptr<Mesh> mesh, const Color& color, float z = 0.0f) {
    GameObject& o = engine.scene.CreateObject(name);
    o.SetLocalPosition({0, 0, z});
    o.AddComponent<MeshFilter>().mesh = std::move(mesh);
    o.AddComponent<MeshRenderer>().OwnMaterial().SetColor("_Color", color);
    return o;
  }
  // A ring sector from 0 to end degrees (clockwise from 12 o'clock), turned counter-clockwise by
  // rotation: it covers rotation - end to rotation, counter-clockwise.
  GameObject& Sector(const char* name, float end, float rotation, float inner, float width, const Color& color,
                     float z) {
    GameObject& o = engine.scene.CreateObject(name);
    o.SetLocalPosition({0, 0, z});
    o.SetLocalRotationZ(rotation);
    o.AddComponent<MeshFilter>();
    o.AddComponent<MeshRenderer>().OwnMaterial().SetColor("_Color", color);
    o.AddComponentWith<BuildCircleMesh>([&](BuildCircleMesh& s) {
      s.endAngle = end;
      s.innerRadius = inner;
      s.circleWidth = width;
      s.elements = 1440;  // the game's quarter-degree stations
    });
    return o;
  }
  Image Draw() {
    renderer.Draw(engine, camera, target->Renderer());
    target->Renderer().EndFrame();
    Image shot;
    EXPECT_TRUE(target->Renderer().ReadPixels(shot));
    return shot;
  }
  static int Channel(const Image& image, int x, int y, int c) {
    return image.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) * 4 +
                      static_cast<std::size_t>(c)];
  }
  static int Sum(const Image& image, int x, int y) {
    return Channel(image, x, y, 0) + Channel(image, x, y, 1) + Channel(image, x, y, 2);
  }

  Engine engine;
  Camera* camera = nullptr;
  std::unique_ptr<OffscreenTarget> target;
  SceneRenderer renderer;
};

// A quad from pixel x 10.5 to 20.5 and y 100 to 110.
std::shared_ptr<Mesh> HalfPixelQuad(bool withOutline) {
  auto mesh = std::make_shared<Mesh>("quad");
  const std::vector<glm::vec3> corners = {{-189.5f, 100, 0}, {-179.5f, 100, 0}, {-179.5f, 90, 0}, {-189.5f, 90, 0}};
  const std::vector<int> triangles = {0, 1, 2, 0, 2, 3};
  mesh->SetVertices(corners);
  mesh->SetTriangles(triangles);
  if (withOutline) {
    const std::vector<int> contours = {0, 1, 2, 3, E};
    mesh->SetContours(contours);
  }
  return mesh;
}

// The fill blends its spans with its own loop; every pixel must be the one AGG's renderer gives,
// over pixels of any colour and alpha, for opaque and translucent colours, long runs and short,
// shapes with holes and shapes running off every side of the target.
TEST(PolygonFillTest, TheFastSpansGiveAggsOwnPixels) {
  constexpr int W = 150;
  constexpr int H = 110;
  std::vector<std::uint8_t> ground(static_cast<std::size_t>(W) * H * 4);
  std::uint32_t state = 12345;
  for (auto& byte : ground) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  const auto circle = [](float cx, float cy, float r, int n, bool clockwise, std::vector<glm::vec2>& points) {
    for (int i = 0; i < n; ++i) {
      const double a = (clockwise ? -1.0 : 1.0) * 2.0 * PI * i / n;
      points.push_back({cx + r * static_cast<float>(std::cos(a)), cy + r * static_cast<float>(std::sin(a))});
    }
  };
  struct Case {
    const char* what;
    Color color;
    std::vector<glm::vec2> points;
    std::vector<int> ends;
  };
  std::vector<Case> cases;
  for (const Color& color : {Color(1, 0.6f, 0.2f, 1), Color(1, 1, 1, 0.08f), Color(0.1f, 0.9f, 0.5f, 0.55f),
                             Color(0, 0, 0, 0.999f)}) {
    Case disc{"a disc", color, {}, {}};
    circle(70.3f, 52.6f, 44.2f, 64, false, disc.points);
    disc.ends = {static_cast<int>(disc.points.size())};
    cases.push_back(disc);
    Case ring{"a ring off the left and top", color, {}, {}};
    circle(12.5f, 8.25f, 60.0f, 90, false, ring.points);
    ring.ends.push_back(static_cast<int>(ring.points.size()));
    circle(12.5f, 8.25f, 38.7f, 90, true, ring.points);
    ring.ends.push_back(static_cast<int>(ring.points.size()));
    cases.push_back(ring);
    cases.push_back({"a sliver off the right and bottom", color,
                     {{120.2f, 20.0f}, {190.0f, 140.0f}, {118.0f, 30.5f}}, {3}});
    cases.push_back({"a strip under a pixel high", color, {{-5.0f, 40.3f}, {160.0f, 40.3f}, {160.0f, 40.9f}, {-5.0f, 40.9f}}, {4}});
  }
  auto fast = MakeAggPolygonFill();
  auto reference = MakeAggReferenceFill();
  ASSERT_NE(fast, nullptr);
  ASSERT_NE(reference, nullptr);
  for (const Case& c : cases) {
    std::vector<std::uint8_t> ours = ground;
    std::vector<std::uint8_t> aggs = ground;
    fast->Fill(PixelTarget{ours.data(), W, H, W * 4}, c.points, c.ends, c.color);
    reference->Fill(PixelTarget{aggs.data(), W, H, W * 4}, c.points, c.ends, c.color);
    std::size_t changed = 0;
    for (std::size_t i = 0; i < ground.size(); ++i) changed += aggs[i] != ground[i] ? 1 : 0;
    EXPECT_GT(changed, 20u) << c.what << ": the shape is on the picture";
    const auto differs = std::mismatch(ours.begin(), ours.end(), aggs.begin());
    EXPECT_TRUE(differs.first == ours.end())
        << c.what << " in alpha " << c.color.a << ": byte " << (differs.first - ours.begin()) << " is "
        << int(*differs.first) << ", AGG's " << int(*differs.second);
  }
}

TEST_F(FilledShapesTest, AnEdgePixelTakesTheShareOfItsAreaTheShapeCovers) {
  ASSERT_TRUE(target->Renderer().FillsPolygons());
  GameObject& quad = Shape("from its triangles", HalfPixelQuad(false), Color::White());
  Image shot = Draw();
  // No outline: the triangles as they are, so the columns cut in half take half the white.
  EXPECT_EQ(Channel(shot, 9, 105, 0), 0);
  EXPECT_NEAR(Channel(shot, 10, 105, 0), 128, 1);
  EXPECT_EQ(Channel(shot, 11, 105, 0), 255);
  EXPECT_EQ(Channel(shot, 19, 105, 0), 255);
  EXPECT_NEAR(Channel(shot, 20, 105, 0), 128, 1);
  EXPECT_EQ(Channel(shot, 21, 105, 0), 0);
  // Rows 100 to 109 whole, and nothing inside shows the diagonal the two triangles share.
  EXPECT_EQ(Channel(shot, 15, 99, 0), 0);
  EXPECT_EQ(Channel(shot, 15, 100, 0), 255);
  EXPECT_EQ(Channel(shot, 15, 109, 0), 255);
  EXPECT_EQ(Channel(shot, 15, 110, 0), 0);
  for (int y = 100; y < 110; ++y) {
    for (int x = 11; x < 20; ++x) ASSERT_EQ(Channel(shot, x, y, 0), 255) << x << ", " << y;
  }

  // With its outline the mesh is filled from that, half a pixel wider all round: the half
  // columns are whole now, and a row of a half begins above and below.
  quad.SetActive(false);
  Shape("from its outline", HalfPixelQuad(true), Color::White());
  shot = Draw();
  EXPECT_EQ(Channel(shot, 9, 105, 0), 0);
  EXPECT_EQ(Channel(shot, 10, 105, 0), 255);
  EXPECT_EQ(Channel(shot, 20, 105, 0), 255);
  EXPECT_EQ(Channel(shot, 21, 105, 0), 0);
  EXPECT_NEAR(Channel(shot, 15, 99, 0), 128, 1);
  EXPECT_NEAR(Channel(shot, 15, 110, 0), 128, 1);
  EXPECT_EQ(Channel(shot, 15, 98, 0), 0);
  EXPECT_EQ(Channel(shot, 15, 111, 0), 0);
}

TEST_F(FilledShapesTest, ARingIsFilledAroundItsHole) {
  Sector("ring", 360, 0, 50, 30, {1, 0, 0, 1}, 0);
  const Image shot = Draw();
  EXPECT_EQ(Channel(shot, 200, 200, 0), 0) << "the centre is the hole";
  EXPECT_EQ(Channel(shot, 200, 160, 0), 0) << "radius 40 is inside the hole";
  EXPECT_EQ(Channel(shot, 200, 135, 0), 255) << "radius 65 is on the ring";
  EXPECT_EQ(Channel(shot, 265, 200, 0), 255) << "so is radius 65 at 3 o'clock";
  EXPECT_EQ(Channel(shot, 200, 110, 0), 0) << "radius 90 is outside";
}

// A sector left to be built when first used and shown before any frame has updated it (made
// and shown by a routine after the frame's updates) is built by the draw itself.
TEST_F(FilledShapesTest, ASectorStillWaitingToBeBuiltIsBuiltByTheDrawThatShowsIt) {
  GameObject& o = engine.scene.CreateObject("made late");
  o.AddComponent<MeshFilter>();
  o.AddComponent<MeshRenderer>().OwnMaterial().SetColor("_Color", Color(1, 0, 0, 1));
  BuildCircleMesh& sector = o.AddComponentWith<BuildCircleMesh>([](BuildCircleMesh& s) {
    s.endAngle = 360.0f;
    s.innerRadius = 50.0f;
    s.circleWidth = 30.0f;
    s.buildWhenFirstUsed = true;
  });
  ASSERT_TRUE(sector.MeshWaits());
  const Image shot = Draw();
  EXPECT_FALSE(sector.MeshWaits());
  EXPECT_EQ(Channel(shot, 200, 135, 0), 255) << "the ring shows in the first frame it is drawn";
  EXPECT_EQ(Channel(shot, 200, 200, 0), 0);
}

// Distance from p to the ray from the centre at sector angle degrees (clockwise from 12
// o'clock on the screen), and how far along it p lies.
struct RayPlace {
  double across;
  double along;
};
RayPlace OnRay(double x, double y, double degrees) {
  const double a = degrees * PI / 180.0;
  const double dx = std::sin(a);
  const double dy = -std::cos(a);
  const double px = x - 200.0;
  const double py = y - 200.0;
  return {std::fabs(px * dy - py * dx), px * dx + py * dy};
}

TEST_F(FilledShapesTest, NoSeamWhereShapesMeetEdgeToEdge) {
  // A ring with a fill piece in its gap, and around it, touching it, a ring with the arc in its
  // gap, drawn as the board draws them (rings, then pieces, then the arc). The colours add up
  // to the same brightness, so a pixel on a shared edge that lets the black background through
  // is darker than the shapes on both sides of it.
  // In clockwise degrees from 12 o'clock: the inner ring 0 to 300 and its piece 300 to 360; the
  // outer ring 0 to 320 and the arc 320 to 360.
  Sector("inner ring", 300, 0, 60, 40, {200 / 255.0f, 60 / 255.0f, 60 / 255.0f, 1}, 0);
  Sector("outer ring", 320, 0, 100, 40, {60 / 255.0f, 60 / 255.0f, 200 / 255.0f, 1}, 0);
  Sector("fill piece", 60, 60, 60, 40, {60 / 255.0f, 200 / 255.0f, 60 / 255.0f, 1}, -0.5f);
  Sector("arc", 40, 40, 100, 40, {110 / 255.0f, 110 / 255.0f, 100 / 255.0f, 1}, -1.0f);
  const Image shot = Draw();
  constexpr int SHAPES = 320;
  constexpr int ROUNDING = 9;  // eight-bit blending rounds each channel by a step or so
  int checked = 0;
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 400; ++x) {
      const double cx = x + 0.5;
      const double cy = y + 0.5;
      const double r = std::hypot(cx - 200.0, cy - 200.0);
      // Within a pixel of a shared edge, and clear of the free edges at radii 60 and 140.
      bool shared = std::fabs(r - 100.0) <= 1.0 && r > 61.5 && r < 138.5;
      for (const double a : {300.0, 0.0}) {
        const RayPlace p = OnRay(cx, cy, a);
        if (p.across <= 1.0 && p.along >= 61.5 && p.along <= 98.5) shared = true;
      }
      for (const double a : {320.0, 0.0}) {
        const RayPlace p = OnRay(cx, cy, a);
        if (p.across <= 1.0 && p.along >= 101.5 && p.along <= 138.5) shared = true;
      }
      if (!shared) continue;
      ++checked;
      ASSERT_GE(Sum(shot, x, y), SHAPES - ROUNDING)
          << "pixel " << x << ", " << y << " on a shared edge lets the background through: " << Channel(shot, x, y, 0) << " "
          << Channel(shot, x, y, 1) << " " << Channel(shot, x, y, 2) << " left " << Sum(shot, x - 1, y) << " right "
          << Sum(shot, x + 1, y) << " up " << Sum(shot, x, y - 1) << " down " << Sum(shot, x, y + 1);
    }
  }
  EXPECT_GT(checked, 1500) << "the edges were not where the test looked";
}

TEST_F(FilledShapesTest, AShapeBehindNeverShowsAlongTheEdgeOfOneLyingOnIt) {
  // The arc lying on its ring's solid part, the same width: along the arc's edges the red ring
  // beneath must not show as a line (the arc's grey and the black background have red = green).
  Sector("ring", 360, 0, 60, 40, {200 / 255.0f, 0, 0, 1}, 0);
  Sector("arc", 90, 45, 60, 40, {200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 1}, -1.0f);
  const Image shot = Draw();
  int checked = 0;
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 400; ++x) {
      const double dx = x + 0.5 - 200.0;
      const double dy = 200.0 - (y + 0.5);
      const double r = std::hypot(dx, dy);
      const double fromNoon = std::fabs(std::atan2(dx, dy)) * 180.0 / PI;
      if (fromNoon > 43.0 || (std::fabs(r - 60.0) > 2.0 && std::fabs(r - 100.0) > 2.0)) continue;
      ++checked;
      ASSERT_LE(Channel(shot, x, y, 0) - Channel(shot, x, y, 1), 3)
          << "the ring shows along the arc's edge at " << x << ", " << y;
    }
  }
  EXPECT_GT(checked, 500);
}

// The game's screens, each drawn twice in the same state: filled from the outlines, and as the
// frame was drawn before, every mesh as triangles with a feathered one-pixel fringe. They may
// differ only within an edge's anti-aliasing: each pixel of the new frame that changed is a
// blend of two colours the old one has within two pixels of it. (Where the arc lies along its
// ring's edge the old frame drew the arc a pixel further out; it is drawn where it is now.)
class FilledScreensTest : public GameFixture {
 protected:
  void SetUp() override {
    screenWidth = 540;
    screenHeight = 960;
    std::string error;
    target = OffscreenTarget::Create(screenWidth, screenHeight, OVALITH_TEST_ASSETS_DIR "/Fonts", &error);
    ASSERT_NE(target, nullptr) << error;
  }
  void TearDown() override {
    scene.reset();  // texts hand their textures back to the target: the game goes first
    engine.reset();
  }
  Image Shot() {
    renderer.Draw(*engine, &scene->MainCamera(), target->Renderer());
    Image shot;
    EXPECT_TRUE(target->Renderer().ReadPixels(shot));
    target->Renderer().EndFrame();
    return shot;
  }
  void ExpectLikeTheFeatheredFrame(const char* what, int cornersMeetingEndToEnd = 0) {
    SCOPED_TRACE(what);
    auto& backend = dynamic_cast<SdlRenderBackend&>(target->Renderer());
    const Image filled = Shot();
    backend.SetPolygonFill(nullptr);
    ASSERT_FALSE(backend.FillsPolygons());
    const Image feathered = Shot();
    backend.SetPolygonFill(MakeAggPolygonFill());
    ASSERT_TRUE(backend.FillsPolygons());
    ASSERT_EQ(filled.rgba.size(), feathered.rgba.size());
    int outside = 0;
    int changed = 0;
    // Two pixels in from the border, so that every pixel compared has its whole neighbourhood.
    for (int y = 2; y < filled.height - 2; ++y) {
      for (int x = 2; x < filled.width - 2; ++x) {
        const glm::vec3 now = Rgb(filled, x, y);
        if (glm::length(now - Rgb(feathered, x, y)) <= TOLERANCE) continue;
        ++changed;
        if (Blends(feathered, x, y, now)) continue;
        if (++outside > 2 * cornersMeetingEndToEnd && outside <= 2 * cornersMeetingEndToEnd + 5)
          ADD_FAILURE() << "pixel " << x << ", " << y << " (" << now.r << ", " << now.g << ", " << now.b
                        << ") is no blend of two colours the feathered frame has around it";
      }
    }
    // Where a ring's gap ends on the arc's end, the half pixel that every outline grows by (so that
    // no seam shows between shapes that meet edge to edge) tints the one pixel at each corner of
    // the arc by the ring's colour: two corners a ring end, nothing more.
    EXPECT_LE(outside, 2 * cornersMeetingEndToEnd);
    EXPECT_GT(changed, 0) << "both frames were drawn the same way";
  }
  // Whether colour lies (within TOLERANCE) between two of the colours within two pixels of x, y:
  // an edge that moved by up to two pixels, or anti-aliased otherwise, mixes what is on either
  // side of it; a colour from elsewhere (a seam, a line of a shape behind) mixes something else.
  static bool Blends(const Image& image, int x, int y, glm::vec3 colour) {
    std::vector<glm::vec3> around;
    for (int dy = -2; dy <= 2; ++dy) {
      for (int dx = -2; dx <= 2; ++dx)
        around.push_back(Rgb(image, x + dx, y + dy));
    }
    for (std::size_t i = 0; i < around.size(); ++i) {
      for (std::size_t j = i; j < around.size(); ++j) {
        const glm::vec3 d = around[j] - around[i];
        const float len2 = glm::dot(d, d);
        const float t = len2 > 0.0f ? std::clamp(glm::dot(colour - around[i], d) / len2, 0.0f, 1.0f) : 0.0f;
        if (glm::length(colour - (around[i] + d * t)) <= TOLERANCE) return true;
      }
    }
    // Where three shapes meet (an arc's end on its ring's edge, with the background beyond), an
    // edge pixel mixes three colours: it lies inside the triangle the three span.
    for (std::size_t i = 0; i < around.size(); ++i) {
      for (std::size_t j = i + 1; j < around.size(); ++j) {
        for (std::size_t k = j + 1; k < around.size(); ++k) {
          const glm::vec3 e1 = around[j] - around[i];
          const glm::vec3 e2 = around[k] - around[i];
          const glm::vec3 p = colour - around[i];
          const float a = glm::dot(e1, e1), b = glm::dot(e1, e2), c = glm::dot(e2, e2);
          const float det = a * c - b * b;
          if (det <= 1e-3f) continue;  // three colours on a line: the pairs above cover it
          const float u = (c * glm::dot(p, e1) - b * glm::dot(p, e2)) / det;
          const float v = (a * glm::dot(p, e2) - b * glm::dot(p, e1)) / det;
          if (u < 0.0f || v < 0.0f || u + v > 1.0f) continue;
          if (glm::length(p - e1 * u - e2 * v) <= TOLERANCE) return true;
        }
      }
    }
    return false;
  }
  static glm::vec3 Rgb(const Image& image, int x, int y) {
    return {static_cast<float>(Channel(image, x, y, 0)), static_cast<float>(Channel(image, x, y, 1)),
            static_cast<float>(Channel(image, x, y, 2))};
  }
  static constexpr float TOLERANCE = 8.0f;
  static int Channel(const Image& image, int x, int y, int c) {
    return image.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) * 4 +
                      static_cast<std::size_t>(c)];
  }

  std::unique_ptr<OffscreenTarget> target;
  SceneRenderer renderer;
};

TEST_F(FilledScreensTest, TheMenuTheBoardAndTheFlyingPiecesLookAsBefore) {
  Launch();
  engine->screenTarget = &target->Renderer();
  Frames(30);
  ExpectLikeTheFeatheredFrame("the main menu over the starting board", 2);
  StartRound();
  SettleBoard();
  for (int drop = 0; drop < 5; ++drop) {
    TapAligned(0.0f);
    SettleBoard();
  }
  ExpectLikeTheFeatheredFrame("a board of six rings with their fill pieces");
  TapAligned(14.0f);  // ten degrees cut off
  Frames(6);
  ASSERT_FALSE(C().CutEffects().empty()) << "no piece flying";
  ExpectLikeTheFeatheredFrame("a cut piece flying off");
}

}  // namespace
}  // namespace ovl::test
