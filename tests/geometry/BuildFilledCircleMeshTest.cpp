// The filled disc: its fan layout, the warning for too few elements and the one extra rebuild
// after it, rebuilding on a change, one mesh per copy, and the board reading its radius.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Mesh.h"
#include "geometry/BuildFilledCircleMesh.h"
#include "tests/support/GameFixture.h"

namespace ovl::test {
namespace {

// Builds discs on scene objects in a bare engine and compares their meshes with positions worked
// out here by trigonometry. A disc is configured while its component is being added, so its state
// can be read straight afterwards, and later field changes take effect through Frame. A log sink
// collects warnings in the fixture while a test runs. The last test uses the whole game instead,
// to see a disc's radius reach the rings placed around it.
constexpr double PI = 3.14159265358979323846;

::testing::AssertionResult IsRimPointAt(const glm::vec3& v, double angleDegrees, double radius) {
  const double a = angleDegrees * PI / 180.0;
  const double x = radius * std::sin(a);
  const double y = radius * std::cos(a);
  if (std::fabs(v.x - x) <= 1e-3 && std::fabs(v.y - y) <= 1e-3 && v.z == 0.0f) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << v.x << ", " << v.y << ", " << v.z << ") is not at " << angleDegrees
                                       << " degrees, radius " << radius;
}

// The text is copied because the sink only receives a view of it. The context is a plain pointer
// that owns nothing and is compared by address.
struct Warning {
  std::string message;
  const GameObject* context;
};

class BuildFilledCircleMeshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetSink([this](LogLevel level, std::string_view message, const GameObject* context) {
      if (level == LogLevel::Warning) warnings.push_back({std::string(message), context});
    });
  }
  // The sink captures this fixture, which is destroyed after each test, so it has to be removed
  // first or a later log call would reach a dead object.
  void TearDown() override { Log::SetSink(nullptr); }

  GameObject& Object(const std::string& name = "Disc") {
    GameObject& o = engine.scene.CreateObject(name);
    o.AddComponent<MeshFilter>();
    o.AddComponent<MeshRenderer>();
    return o;
  }
  // The callback has to run before the first build: the tests expect one build with these values,
  // and any warning about them, as soon as this returns.
  BuildFilledCircleMesh& Disc(GameObject& o, int elements = 16, float radius = 50.0f) {
    return o.AddComponentWith<BuildFilledCircleMesh>([&](BuildFilledCircleMesh& d) {
      d.elements = elements;
      d.radius = radius;
    });
  }
  void Frame() {
    engine.BeginFrame({}, 1.0f / 60.0f);
    engine.Update();
    engine.EndFrame();
  }

  Engine engine;
  std::vector<Warning> warnings;
};

TEST_F(BuildFilledCircleMeshTest, TheDefaultDiscIsAFanOfSixteenTriangles) {
  GameObject& o = Object("Centre");
  BuildFilledCircleMesh& disc = o.AddComponent<BuildFilledCircleMesh>();
  ASSERT_NE(disc.mesh, nullptr);
  const Mesh& mesh = *disc.mesh;
  EXPECT_EQ(mesh.Name(), "Filled Circle Mesh for Centre");
  EXPECT_EQ(o.GetComponent<MeshFilter>()->mesh, disc.mesh);

  // One centre vertex plus 16 rim vertices make 17, and 16 triangles of three indices make 48.
  ASSERT_EQ(mesh.Vertices().size(), 17u);
  ASSERT_EQ(mesh.Triangles().size(), 48u);
  ASSERT_EQ(mesh.UVs().size(), 17u);
  ASSERT_EQ(mesh.Normals().size(), 17u);
  EXPECT_EQ(mesh.Vertices()[0], glm::vec3(0.0f));
  EXPECT_EQ(mesh.UVs()[0], glm::vec2(0.0f, 0.0f));
  EXPECT_TRUE(IsRimPointAt(mesh.Vertices()[1], 0.0, 50.0));
  EXPECT_TRUE(IsRimPointAt(mesh.Vertices()[5], 90.0, 50.0));
  EXPECT_TRUE(IsRimPointAt(mesh.Vertices()[9], 180.0, 50.0));
  for (int i = 1; i <= 16; ++i) {
    // Neighbouring rim points are 360 / 16 = 22.5 degrees apart. Vertex 16 therefore sits at 337.5
    // degrees, and the first rim point is not repeated at 360.
    EXPECT_TRUE(IsRimPointAt(mesh.Vertices()[static_cast<std::size_t>(i)], (i - 1) * 22.5, 50.0)) << i;
    EXPECT_EQ(mesh.UVs()[static_cast<std::size_t>(i)], glm::vec2(0.0f, 1.0f));
  }
  for (const glm::vec3& n : mesh.Normals()) EXPECT_EQ(n, glm::vec3(0.0f, 0.0f, 1.0f));

  const auto& t = mesh.Triangles();
  EXPECT_EQ((std::vector<int>{t[0], t[1], t[2]}), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ((std::vector<int>{t[42], t[43], t[44]}), (std::vector<int>{0, 15, 16}));
  // The last triangle closes the fan by returning to rim vertex 1, since there is no vertex 17.
  EXPECT_EQ((std::vector<int>{t[45], t[46], t[47]}), (std::vector<int>{0, 16, 1}));
  // Clockwise as the camera sees it: every triangle has negative area in x right, y up.
  for (std::size_t k = 0; k < t.size(); k += 3) {
    const glm::vec3& p = mesh.Vertices()[static_cast<std::size_t>(t[k])];
    const glm::vec3& q = mesh.Vertices()[static_cast<std::size_t>(t[k + 1])];
    const glm::vec3& r = mesh.Vertices()[static_cast<std::size_t>(t[k + 2])];
    // This is twice the signed area. For the first triangle, with p at the centre, q at (0, 50)
    // and r near (19.1, 46.2), it is 0 * 46.2 - 50 * 19.1, about -957.
    EXPECT_LT((q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x), 0.0f) << "triangle " << k / 3;
  }
  EXPECT_EQ(mesh.GetBounds().center, glm::vec3(0.0f));
  EXPECT_EQ(mesh.GetBounds().size, glm::vec3(100.0f, 0.1f, 100.0f));
  // Its outline is the rim, in order.
  EXPECT_EQ(mesh.Contours(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, Mesh::CONTOUR_END}));
  EXPECT_TRUE(warnings.empty());
}

TEST_F(BuildFilledCircleMeshTest, TwoElementsWarnOnceAndBecomeATriangleThatRebuildsOnceMore) {
  GameObject& o = Object();
  BuildFilledCircleMesh& disc = Disc(o, 2, 10.0f);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].message, "Number of elements can't be < 3");
  EXPECT_EQ(warnings[0].context, &o);
  // The correction is written back to the public field, so the fan has three rim points 120
  // degrees apart and four vertices in all.
  EXPECT_EQ(disc.elements, 3);
  ASSERT_NE(disc.mesh, nullptr);
  ASSERT_EQ(disc.mesh->Vertices().size(), 4u);
  EXPECT_TRUE(IsRimPointAt(disc.mesh->Vertices()[1], 0.0, 10.0));
  EXPECT_TRUE(IsRimPointAt(disc.mesh->Vertices()[2], 120.0, 10.0));
  EXPECT_TRUE(IsRimPointAt(disc.mesh->Vertices()[3], 240.0, 10.0));
  EXPECT_EQ(disc.mesh->Triangles(), (std::vector<int>{0, 1, 2, 0, 2, 3, 0, 3, 1}));
  EXPECT_EQ(disc.RebuildCount(), 1);

  // The count recorded before the correction differs from 3: one more rebuild, then stable.
  Frame();
  EXPECT_EQ(disc.RebuildCount(), 2);
  Frame();
  Frame();
  EXPECT_EQ(disc.RebuildCount(), 2);
  // The extra rebuild already sees 3 elements, so it has nothing to warn about.
  EXPECT_EQ(warnings.size(), 1u);
  EXPECT_EQ(disc.mesh->Triangles().size(), 9u);
}

TEST_F(BuildFilledCircleMeshTest, ARadiusChangeRebuildsOnTheNextFrameWithTheSameTriangles) {
  BuildFilledCircleMesh& disc = Disc(Object(), 16, 50.0f);
  Frame();
  // Read after a first frame and compared relatively, so the test does not depend on how many
  // builds it took to settle.
  const int before = disc.RebuildCount();
  // Holding a reference keeps the old mesh alive, so its address cannot be reused and the later
  // pointer comparison really proves it is the same mesh.
  const std::shared_ptr<Mesh> mesh = disc.mesh;
  disc.radius = 20.0f;
  EXPECT_TRUE(IsRimPointAt(mesh->Vertices()[5], 90.0, 50.0)) << "nothing changes before the frame";
  Frame();
  EXPECT_EQ(disc.RebuildCount(), before + 1);
  EXPECT_EQ(disc.mesh, mesh) << "rebuilt into the same mesh";
  EXPECT_TRUE(IsRimPointAt(mesh->Vertices()[5], 90.0, 20.0));
  EXPECT_EQ(mesh->Triangles().size(), 48u);
  EXPECT_EQ(mesh->GetBounds().size, glm::vec3(40.0f, 0.1f, 40.0f));
  // A second frame without changes shows that the new radius was recorded and does not trigger a
  // rebuild each frame.
  Frame();
  EXPECT_EQ(disc.RebuildCount(), before + 1);
}

TEST_F(BuildFilledCircleMeshTest, CopiesOfOneTemplateEachBuildAMeshOfTheirOwn) {
  // A template's mesh comes along with every copy; each copy must leave it and build its own.
  const auto templateMesh = std::make_shared<Mesh>("template");
  std::vector<BuildFilledCircleMesh*> discs;
  for (const char* name : {"A", "B"}) {
    GameObject& o = engine.scene.CreateObject(name);
    o.AddComponent<MeshFilter>().mesh = templateMesh;
    o.AddComponent<MeshRenderer>();
    discs.push_back(&Disc(o, 8, 5.0f));
  }
  ASSERT_NE(discs[0]->mesh, nullptr);
  ASSERT_NE(discs[1]->mesh, nullptr);
  EXPECT_NE(discs[0]->mesh, discs[1]->mesh);
  EXPECT_NE(discs[0]->mesh, templateMesh);
  EXPECT_EQ(discs[0]->mesh->Name(), "Filled Circle Mesh for A");
  EXPECT_EQ(discs[1]->mesh->Name(), "Filled Circle Mesh for B");
  // Still empty after both discs were built, so neither wrote into the shared mesh before leaving
  // it.
  EXPECT_TRUE(templateMesh->Vertices().empty());
  discs[0]->radius = 1.0f;
  Frame();
  EXPECT_TRUE(IsRimPointAt(discs[1]->mesh->Vertices()[1], 0.0, 5.0)) << "the other copy is untouched";
}

TEST_F(BuildFilledCircleMeshTest, WithoutCreateNewMeshTheFirstFrameBuildsIntoTheTemplatesMesh) {
  const auto shared = std::make_shared<Mesh>("kept");
  GameObject& o = engine.scene.CreateObject("Disc");
  o.AddComponent<MeshFilter>().mesh = shared;
  // No renderer is added by hand here, unlike in Object, so that the last check can tell that the
  // disc supplied one. The element count stays at its default of 16, which gives the 17 vertices
  // below.
  auto& disc = o.AddComponentWith<BuildFilledCircleMesh>([](BuildFilledCircleMesh& d) { d.createNewMeshOnCreate = false; });
  EXPECT_EQ(disc.RebuildCount(), 0);
  Frame();
  EXPECT_EQ(disc.mesh, shared);
  EXPECT_EQ(shared->Vertices().size(), 17u);
  EXPECT_NE(o.GetComponent<MeshRenderer>(), nullptr) << "a missing renderer is added";
}

// The board places its rings from the centre disc's own radius.
class CentreRadiusTest : public GameFixture {};

TEST_F(CentreRadiusTest, TheBoardReadsTheCentreDiscsRadius) {
  Build();
  GameObject* centre = engine->scene.Find("Center Circle");
  ASSERT_NE(centre, nullptr);
  auto* disc = centre->GetComponent<BuildFilledCircleMesh>();
  ASSERT_NE(disc, nullptr);
  // Only the disc component is changed; the board is not told. One frame must be enough for both
  // the current ring and the arc to move to the new distance.
  disc->radius = 9.0f;
  Frame();
  EXPECT_FLOAT_EQ(C().CenterRadius(), 9.0f);
  const float expected = 9.0f + 4.0f * C().StartArcWidth() + 11.0f;
  EXPECT_NEAR(CurrentRing().CircleMesh().innerRadius, expected, 1e-4f);
  EXPECT_NEAR(Arc().CircleMesh().innerRadius, expected, 1e-4f);
}

}  // namespace
}  // namespace ovl::test
