// The ring-sector mesh: which stations a sector covers, how its vertices, triangles and caps are
// laid out, when it rebuilds, breathing edges, and one mesh per object.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Mesh.h"
#include "geometry/BuildCircleMesh.h"

namespace ovl::test {
namespace {

// Checks ring sectors by adding them to a real engine scene and reading back their station count,
// vertex arrays, rebuild count and renderer state. The usual path is to set fields through Sector,
// which takes effect while the component is being added, then change a field, step whole frames
// with Frame and see whether RebuildCount moved. Expected positions are worked out here in double
// precision from an angle and a radius, independently of the mesh code. The index checks rest on
// one layout: each angle gives a pair of vertices, inner edge at the even index and outer edge at
// the odd one.
constexpr double PI = 3.14159265358979323846;
// An absolute distance in mesh units, so the angle it allows shrinks with the radius: at radius
// 1000 it is only about 0.00006 degrees, and expected angles for large rings must be exact.
constexpr float POSITION_TOLERANCE = 1e-3f;

// Angle 0 is local +y and angles grow towards +x.
::testing::AssertionResult IsPointAt(const glm::vec3& v, double angleDegrees, double radius) {
  // Sine goes to x and cosine to y because angles start at +y: 90 degrees at radius 50 is (50, 0).
  // The z test below is exact, since the sector has to lie flat in its plane.
  const double a = angleDegrees * PI / 180.0;
  const double x = radius * std::sin(a);
  const double y = radius * std::cos(a);
  if (std::fabs(v.x - x) <= POSITION_TOLERANCE && std::fabs(v.y - y) <= POSITION_TOLERANCE && v.z == 0.0f) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "vertex (" << v.x << ", " << v.y << ", " << v.z << ") is not at angle "
                                       << angleDegrees << ", radius " << radius << " (" << x << ", " << y << ", 0)";
}

// Negative for a clockwise triangle with +x right and +y up: (0,0), (0,1), (1,0) gives -0.5. The
// casts make the subtractions run in double, so thin triangles far from the centre don't lose
// their sign to float rounding.
double SignedArea(const glm::vec3& p, const glm::vec3& q, const glm::vec3& r) {
  return 0.5 * ((static_cast<double>(q.x) - p.x) * (static_cast<double>(r.y) - p.y) -
                (static_cast<double>(q.y) - p.y) * (static_cast<double>(r.x) - p.x));
}

// Every triangle is clockwise as the camera sees it (+x right, +y up), or degenerate; every
// index is in range and every vertex is used.
void ExpectClockwiseAndComplete(const BuildCircleMesh& m) {
  // The assertions in this helper end only the helper, not the calling test. They must come before
  // the area check, which indexes the vertices with values that have to be in range by then.
  const auto& v = m.AllVertices();
  const auto& t = m.AllTriangles();
  ASSERT_EQ(t.size() % 3, 0u);
  std::set<int> used;
  for (std::size_t i = 0; i < t.size(); i += 3) {
    for (std::size_t k = 0; k < 3; ++k) {
      ASSERT_GE(t[i + k], 0);
      ASSERT_LT(static_cast<std::size_t>(t[i + k]), v.size());
      used.insert(t[i + k]);
    }
    // Zero area has to pass: with an inner radius of 0 all inner vertices meet at the centre, so
    // one triangle of each quad collapses.
    EXPECT_LE(SignedArea(v[t[i]], v[t[i + 1]], v[t[i + 2]]), 1e-6) << "triangle " << i / 3 << " is counter-clockwise";
  }
  // All indices are known to be in range here, so equal sizes mean that each vertex was used at
  // least once.
  EXPECT_EQ(used.size(), v.size()) << "some vertex belongs to no triangle";
}

// A range that runs past the end gives an empty vector, so a comparison with six expected indices
// fails with a message instead of reading out of bounds.
std::vector<int> Slice(const std::vector<int>& values, std::size_t from, std::size_t count) {
  if (from + count > values.size()) return {};
  return {values.begin() + static_cast<std::ptrdiff_t>(from), values.begin() + static_cast<std::ptrdiff_t>(from + count)};
}

class BuildCircleMeshTest : public ::testing::Test {
 protected:
  // An object laid out like the game's ring templates: holder, renderer, then the sector.
  BuildCircleMesh& Sector(const std::string& name, const std::function<void(BuildCircleMesh&)>& settings) {
    // The settings have to reach the component before it builds: callers read count and
    // RebuildCount straight after this returns, with no frame in between. Each call adds another
    // object to the same scene, so a later Frame also updates the sectors of earlier cases.
    GameObject& o = engine.scene.CreateObject(name);
    o.AddComponent<MeshFilter>();
    o.AddComponent<MeshRenderer>();
    return o.AddComponentWith<BuildCircleMesh>(settings);
  }
  // One whole engine step with empty input. Writing a sector's field does nothing by itself; the
  // change is noticed in this step, unless a test calls ForceRefreshMesh.
  void Frame() {
    engine.BeginFrame(FrameInput{}, dt);
    engine.Update();
    engine.EndFrame();
  }
  // Hiding a sector switches off its renderer and leaves the object active, so this looks at the
  // renderer alone. A missing renderer is reported as a failure and counts as not shown, which
  // avoids a null dereference.
  static bool Shown(const BuildCircleMesh& m) {
    const auto* renderer = m.Owner().GetComponent<MeshRenderer>();
    if (renderer == nullptr) {
      ADD_FAILURE() << m.Owner().Name() << " has no MeshRenderer";
      return false;
    }
    return renderer->enabled;
  }

  Engine engine;
  float dt = 0.25f;
};

// Station i lies at i * 360 / elements degrees, and those from start to end inclusive count. For
// 0..100 on 60 elements the step is 6 and stations 0 to 16 fit, so 17; for 10..100 the first is
// station 2 at 12 degrees, leaving 15. A full turn has 60 and not 61, because 360 is station 0
// again.
TEST_F(BuildCircleMeshTest, SectorCoversTheStationsBetweenItsAngles) {
  struct Case {
    const char* name;
    float start;
    float end;
    int elements;
    bool caps;
    int count;  // stations inside; fewer than two hides the object
    bool full;
    // The angle of the first station drawn, which may lie after the start angle: 10 becomes 12 on
    // 6-degree steps.
    float firstAngle;
  };
  const Case cases[] = {
      {"full turn", 0, 360, 60, false, 60, true, 0},
      {"quarter includes its end station", 0, 90, 60, false, 16, false, 0},
      {"0..100 drawn to 96", 0, 100, 60, false, 17, false, 0},
      {"10..100 drawn from 12 to 96", 10, 100, 60, false, 15, false, 12},
      {"angles outside 0..360 clamp to the full turn", -30, 400, 60, false, 60, true, 0},
      {"caps on a full turn add nothing", 0, 360, 60, true, 60, true, 0},
      {"end 6 is a single quad", 0, 6, 60, false, 2, false, 0},
      {"twelve elements", 0, 180, 12, false, 7, false, 0},
      {"end 5 holds only station 0", 0, 5, 60, false, 1, false, 0},
      {"start after end", 200, 100, 60, false, 0, false, 0},
      {"no elements", 0, 360, 0, false, 0, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BuildCircleMesh& m = Sector(c.name, [&](BuildCircleMesh& s) {
      s.startAngle = c.start;
      s.endAngle = c.end;
      s.elements = c.elements;
      s.addCaps = c.caps;
      // The two differ in their second coordinate, so swapping the inner and outer vertex of a
      // pair would show in the UV checks.
      s.uv1 = {0.25f, 0.0f};
      s.uv2 = {0.25f, 1.0f};
    });
    EXPECT_EQ(m.count, c.count);
    // Fullness follows from the clamped angles alone: with no elements the sector still counts as
    // full although it has no stations and is hidden.
    EXPECT_EQ(m.fullCircle, c.full);
    const bool shown = c.count >= 2;
    EXPECT_EQ(Shown(m), shown);
    // A sector that starts out hidden has never been built, and a frame must not build it either.
    // Leaving the loop here also keeps the zero-element case away from the division by elements
    // below.
    if (!shown) {
      EXPECT_EQ(m.RebuildCount(), 0);
      Frame();
      EXPECT_FALSE(Shown(m));
      continue;
    }
    const std::size_t n = static_cast<std::size_t>(c.count);
    const double step = 360.0 / c.elements;
    // Two vertices per station. A partial sector has one quad fewer than stations, a full one as
    // many: the quarter turn's 16 stations give 32 vertices and 90 indices, the full turn's 60
    // give 120 and 360.
    ASSERT_EQ(m.AllVertices().size(), 2 * n);
    ASSERT_EQ(m.AllUVs().size(), 2 * n);
    ASSERT_EQ(m.AllNormals().size(), 2 * n);
    ASSERT_EQ(m.AllTriangles().size(), c.full ? 6 * n : 6 * n - 6);
    for (std::size_t i = 0; i < n; ++i) {
      SCOPED_TRACE("station " + std::to_string(i));
      const double angle = c.firstAngle + static_cast<double>(i) * step;
      EXPECT_TRUE(IsPointAt(m.AllVertices()[2 * i], angle, 50.0));
      EXPECT_TRUE(IsPointAt(m.AllVertices()[2 * i + 1], angle, 60.0));
      EXPECT_EQ(m.AllUVs()[2 * i], glm::vec2(0.25f, 0.0f));
      EXPECT_EQ(m.AllUVs()[2 * i + 1], glm::vec2(0.25f, 1.0f));
      EXPECT_EQ(m.AllNormals()[2 * i], glm::vec3(0, 0, 1));
      EXPECT_EQ(m.AllNormals()[2 * i + 1], glm::vec3(0, 0, 1));
    }
    // Quad i spans stations i and i + 1, split along the diagonal from the inner vertex of the
    // first to the outer vertex of the second. Quad 0 is therefore 0, 1, 3 and 0, 3, 2.
    for (std::size_t i = 0; i + 1 < n; ++i) {
      const int j = static_cast<int>(2 * i);
      EXPECT_EQ(Slice(m.AllTriangles(), 6 * i, 6), (std::vector<int>{j, j + 1, j + 3, j, j + 3, j + 2})) << "quad " << i;
    }
    if (c.full) {
      // With 60 stations j is 118, and the quad reads 118, 119, 1 and 118, 1, 0: the usual pattern
      // with the next pair wrapped round to 0 and 1.
      const int j = static_cast<int>(2 * n - 2);
      EXPECT_EQ(Slice(m.AllTriangles(), 6 * n - 6, 6), (std::vector<int>{j, j + 1, 1, j, 1, 0}))
          << "the closing quad joins the last station to station 0";
    }
    ExpectClockwiseAndComplete(m);

    // What the mesh received.
    ASSERT_TRUE(m.mesh);
    // The holder must point at the very mesh the sector fills, and that mesh must hold the same
    // arrays as the sector's own working copies.
    ASSERT_NE(m.Owner().GetComponent<MeshFilter>(), nullptr);
    EXPECT_EQ(m.Owner().GetComponent<MeshFilter>()->mesh, m.mesh);
    EXPECT_EQ(m.mesh->Vertices(), m.AllVertices());
    EXPECT_EQ(m.mesh->UVs(), m.AllUVs());
    EXPECT_EQ(m.mesh->Triangles(), m.AllTriangles());
    EXPECT_EQ(m.mesh->Normals(), m.AllNormals());
    EXPECT_EQ(m.mesh->GetBounds().center, glm::vec3(0.0f));
    EXPECT_EQ(m.mesh->GetBounds().size, glm::vec3(120.0f, 0.1f, 120.0f));

    // Nothing changes, so frames do not rebuild (clamped angles included).
    const int rebuilds = m.RebuildCount();
    EXPECT_EQ(rebuilds, 1);
    Frame();
    Frame();
    EXPECT_EQ(m.RebuildCount(), rebuilds);
    EXPECT_TRUE(Shown(m));
  }
}

// On 6-degree steps an end of 6 holds stations 0 and 6, which is one quad, while 5 holds only
// station 0 and hides the sector. Hiding doesn't count as a build, so the comparison on return is
// with the last geometry built and not with the last frame.
TEST_F(BuildCircleMeshTest, HiddenSectorKeepsItsGeometryUntilShownAgain) {
  BuildCircleMesh& m = Sector("Arc", [](BuildCircleMesh& s) { s.endAngle = 6.0f; });
  ASSERT_TRUE(Shown(m));
  ASSERT_EQ(m.mesh->Vertices().size(), 4u);
  // A copy, since a reference would follow the mesh and make the later comparison pass whatever
  // happened.
  const std::vector<glm::vec3> quad = m.mesh->Vertices();

  m.endAngle = 5.0f;
  Frame();
  EXPECT_FALSE(Shown(m));
  EXPECT_EQ(m.mesh->Vertices(), quad) << "a hidden sector keeps its last geometry";

  // Back to the station count of the last build: shown again without a rebuild.
  m.endAngle = 6.0f;
  Frame();
  EXPECT_TRUE(Shown(m));
  EXPECT_EQ(m.RebuildCount(), 1);

  // Stations 0, 6 and 12 differ from the two of the last build, so this frame rebuilds, to three
  // pairs.
  m.endAngle = 12.0f;
  Frame();
  EXPECT_EQ(m.RebuildCount(), 2);
  EXPECT_EQ(m.mesh->Vertices().size(), 6u);
}

TEST_F(BuildCircleMeshTest, CapsReachPastTheClampedAngles) {
  struct Case {
    const char* name;
    float start;
    float end;
    float inner;
    float width;
    int count;
    double startCap;  // angle of the start cap's far edge
    double endCap;
  };
  // The expected reach past each clamped angle fits 2 + 28 * min(1, width / inner) degrees: 10 /
  // 50 gives 7.6, 1 / 1000 gives 2.028, and a ratio of 1 or more, or an inner radius of 0, gives
  // 30. It is taken from the angle itself, so a start of 10 puts the cap at 2.4, where the station
  // at 12 would have put it at 4.4.
  const Case cases[] = {
      {"quarter, width a fifth of the radius", 0, 90, 50, 10, 16, -7.6, 97.6},
      {"measured from the angles, not the stations", 10, 100, 50, 10, 15, 2.4, 107.6},
      {"negative start clamps to 0 first", -30, 100, 50, 10, 17, -7.6, 107.6},
      {"width equal to the radius gives 30", 0, 90, 50, 50, 16, -30, 120},
      {"wider still stays at 30", 0, 90, 20, 60, 16, -30, 120},
      {"hairline ring gives about 2", 0, 90, 1000, 1, 16, -2.028, 92.028},
      {"zero inner radius gives 30", 0, 90, 0, 10, 16, -30, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BuildCircleMesh& m = Sector(c.name, [&](BuildCircleMesh& s) {
      s.startAngle = c.start;
      s.endAngle = c.end;
      s.innerRadius = c.inner;
      s.circleWidth = c.width;
      s.addCaps = true;
      // Both first coordinates are 0 here so that the 1 expected on the cap vertices can't be
      // mistaken for a copied setting; the second coordinate still comes from uv1 on the inner
      // edge and uv2 on the outer.
      s.uv1 = {0.0f, 0.25f};
      s.uv2 = {0.0f, 0.75f};
    });
    ASSERT_EQ(m.count, c.count);
    const std::size_t n = static_cast<std::size_t>(c.count);
    // The index of the first cap vertex. The four cap vertices follow the stations as start inner,
    // start outer, end inner, end outer, so v - 2 and v - 1 are the last station's pair.
    const int v = static_cast<int>(2 * n);
    ASSERT_EQ(m.AllVertices().size(), 2 * n + 4);
    ASSERT_EQ(m.AllNormals().size(), 2 * n + 4);
    ASSERT_EQ(m.AllUVs().size(), 2 * n + 4);
    // n - 1 body quads and one quad per cap.
    ASSERT_EQ(m.AllTriangles().size(), 6 * n + 6);
    const double inner = c.inner;
    const double outer = static_cast<double>(c.inner) + c.width;
    EXPECT_TRUE(IsPointAt(m.AllVertices()[2 * n], c.startCap, inner));
    EXPECT_TRUE(IsPointAt(m.AllVertices()[2 * n + 1], c.startCap, outer));
    EXPECT_TRUE(IsPointAt(m.AllVertices()[2 * n + 2], c.endCap, inner));
    EXPECT_TRUE(IsPointAt(m.AllVertices()[2 * n + 3], c.endCap, outer));
    for (std::size_t k = 2 * n; k < 2 * n + 4; k += 2) {
      EXPECT_EQ(m.AllUVs()[k], glm::vec2(1.0f, 0.25f));
      EXPECT_EQ(m.AllUVs()[k + 1], glm::vec2(1.0f, 0.75f));
      EXPECT_EQ(m.AllNormals()[k], glm::vec3(0, 0, 1));
      EXPECT_EQ(m.AllNormals()[k + 1], glm::vec3(0, 0, 1));
    }
    // The end cap's triangles come before the start cap's, the reverse of their vertices. With 16
    // stations v is 32: the end cap is 30, 31, 35 and 30, 35, 34, and the start cap is 32, 33, 0
    // and 33, 1, 0, split along the other diagonal than the body quads.
    EXPECT_EQ(Slice(m.AllTriangles(), 6 * n - 6, 6), (std::vector<int>{v - 2, v - 1, v + 3, v - 2, v + 3, v + 2}))
        << "end cap";
    EXPECT_EQ(Slice(m.AllTriangles(), 6 * n, 6), (std::vector<int>{v, v + 1, 0, v + 1, 1, 0})) << "start cap";
    ExpectClockwiseAndComplete(m);
  }
}

// Only the number of stations, the fullness, the radius and the width count as a change of
// shape; anything else waits for a rebuild that something else causes, or a forced one.
TEST_F(BuildCircleMeshTest, RebuildsOnlyWhenAWatchedValueChanges) {
  // Each case changes one thing on a fresh 0..100 sector of 17 stations. expectApplied runs after
  // the frames when the change is watched; otherwise the mesh must first be found untouched, and
  // expectApplied runs after the forced refresh.
  struct Case {
    const char* name;
    std::function<void(BuildCircleMesh&)> change;
    bool rebuiltByTheFrame;
    std::function<void(const BuildCircleMesh&)> expectApplied;
  };
  const std::vector<Case> cases = {
      {"both angles move within the grid",
       [](BuildCircleMesh& m) {
         // Stations 1 to 17 lie within 6..106, again 17 of them, so the count doesn't reveal the
         // move. The last inner vertex, at index 32, should end up at 102 degrees.
         m.startAngle = 6.0f;
         m.endAngle = 106.0f;
       },
       false,
       [](const BuildCircleMesh& m) {
         ASSERT_EQ(m.AllVertices().size(), 34u);
         EXPECT_TRUE(IsPointAt(m.AllVertices()[0], 6.0, 50.0));
         EXPECT_TRUE(IsPointAt(m.AllVertices()[32], 102.0, 50.0));
       }},
      {"elements change keeps the count", [](BuildCircleMesh& m) { m.elements = 61; }, false,
       [](const BuildCircleMesh& m) {
         // On 61 elements the step is about 5.902 degrees and 100 / 5.902 is about 16.9, so 0..100
         // still holds 17 stations although all but the first have moved.
         ASSERT_EQ(m.AllVertices().size(), 34u);
         EXPECT_TRUE(IsPointAt(m.AllVertices()[2], 360.0 / 61.0, 50.0));
       }},
      {"uv1 alone", [](BuildCircleMesh& m) { m.uv1 = {0.5f, 0.5f}; }, false,
       [](const BuildCircleMesh& m) { EXPECT_EQ(m.AllUVs()[0], glm::vec2(0.5f, 0.5f)); }},
      {"addCaps alone", [](BuildCircleMesh& m) { m.addCaps = true; }, false,
       [](const BuildCircleMesh& m) { EXPECT_EQ(m.AllVertices().size(), 38u); }},
      {"end angle gains a station", [](BuildCircleMesh& m) { m.endAngle = 102.0f; }, true,
       [](const BuildCircleMesh& m) { EXPECT_EQ(m.AllVertices().size(), 36u); }},
      {"inner radius", [](BuildCircleMesh& m) { m.innerRadius = 40.0f; }, true,
       [](const BuildCircleMesh& m) {
         // The outer edge is the inner radius plus the width, so shrinking the radius from 50 to
         // 40 moves both edges in by 10.
         EXPECT_TRUE(IsPointAt(m.AllVertices()[0], 0.0, 40.0));
         EXPECT_TRUE(IsPointAt(m.AllVertices()[1], 0.0, 50.0));
       }},
      {"width", [](BuildCircleMesh& m) { m.circleWidth = 20.0f; }, true,
       [](const BuildCircleMesh& m) { EXPECT_TRUE(IsPointAt(m.AllVertices()[1], 0.0, 70.0)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BuildCircleMesh& m = Sector(c.name, [](BuildCircleMesh& s) { s.endAngle = 100.0f; });
    ASSERT_EQ(m.RebuildCount(), 1);
    // Copies of what the mesh holds before the change, to prove that it is untouched afterwards.
    const std::vector<glm::vec3> vertices = m.mesh->Vertices();
    const std::vector<glm::vec2> uvs = m.mesh->UVs();
    const std::vector<int> triangles = m.mesh->Triangles();

    c.change(m);
    // Two frames, so that a watched change is also shown to rebuild once and not on each frame
    // that follows it.
    Frame();
    Frame();
    if (c.rebuiltByTheFrame) {
      EXPECT_EQ(m.RebuildCount(), 2);
      c.expectApplied(m);
      EXPECT_EQ(m.mesh->Vertices(), m.AllVertices());
      continue;
    }
    EXPECT_EQ(m.RebuildCount(), 1);
    EXPECT_EQ(m.mesh->Vertices(), vertices);
    EXPECT_EQ(m.mesh->UVs(), uvs);
    EXPECT_EQ(m.mesh->Triangles(), triangles);

    m.ForceRefreshMesh();  // applies at once, inside the call
    EXPECT_EQ(m.RebuildCount(), 2);
    c.expectApplied(m);
    EXPECT_EQ(m.mesh->Vertices(), m.AllVertices());
    EXPECT_EQ(m.mesh->UVs(), m.AllUVs());
  }
}

TEST_F(BuildCircleMeshTest, BreathingEdgesRebuildEveryFrame) {
  struct Case {
    const char* name;
    float innerSin;
    float outerSin;
  };
  const Case cases[] = {
      {"inner edge at 2 rad/s", 2.0f, 0.0f},
      {"outer edge at 3 rad/s", 0.0f, 3.0f},
      {"negative frequency does not breathe by itself", -2.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine local;  // game time from 0 for each case
    GameObject& o = local.scene.CreateObject("Breather");
    o.AddComponent<MeshFilter>();
    o.AddComponent<MeshRenderer>();
    BuildCircleMesh& m = o.AddComponentWith<BuildCircleMesh>([&](BuildCircleMesh& s) {
      s.innerSinTime = c.innerSin;
      s.outerSinTime = c.outerSin;
    });
    // Only a frequency above zero makes an edge move; a negative one must leave the geometry alone
    // and cause no rebuilds.
    const bool breathes = c.innerSin > 0.0f || c.outerSin > 0.0f;
    // Both start outside the expected swing, so the first frame replaces them.
    double lowest = 10.0;
    double highest = 0.0;
    for (int frame = 0; frame < 12; ++frame) {
      const int before = m.RebuildCount();
      local.BeginFrame(FrameInput{}, 0.25f);
      local.Update();
      local.EndFrame();
      EXPECT_EQ(m.RebuildCount(), breathes ? before + 1 : before) << "frame " << frame;
      // Read after EndFrame, so the expected radii are right only as long as the clock still shows
      // the time that Update worked with.
      const double t = local.time.time;
      // The inner edge swings by 0.4 of its radius, 30 to 70, and the outer by 0.4 of the width,
      // 56 to 64. Each edge moves alone: the outer one stays at 60 even while the inner one passes
      // it.
      const double inner = c.innerSin > 0.0f ? 50.0 * (1.0 + 0.4 * std::sin(t * c.innerSin)) : 50.0;
      const double outer = c.outerSin > 0.0f ? 60.0 + 10.0 * 0.4 * std::sin(t * c.outerSin) : 60.0;
      // Stations 0, 15, 30 and 45 of the default full turn, which are 0, 90, 180 and 270 degrees.
      for (std::size_t i = 0; i < 60; i += 15) {
        const double angle = 6.0 * static_cast<double>(i);
        EXPECT_TRUE(IsPointAt(m.AllVertices()[2 * i], angle, inner)) << "frame " << frame;
        EXPECT_TRUE(IsPointAt(m.AllVertices()[2 * i + 1], angle, outer)) << "frame " << frame;
      }
      lowest = std::min(lowest, inner / 50.0);
      highest = std::max(highest, inner / 50.0);
    }
    if (c.innerSin > 0.0f) {
      // Over most of a period (pi seconds) the inner edge swings between 0.6 and 1.4 times its radius.
      EXPECT_NEAR(lowest, 0.6, 0.01);
      // Quarter-second steps come just close enough for the 0.01 allowed: sin(1.5) at 0.75 s gives
      // 1.399 and sin(4.5) at 2.25 s gives 0.609. Both extremes come from the expected radius,
      // which the vertex checks tie to the mesh.
      EXPECT_NEAR(highest, 1.4, 0.01);
    }
  }
}

TEST_F(BuildCircleMeshTest, EachCopyBuildsItsOwnNamedMesh) {
  const auto templateMesh = std::make_shared<Mesh>("Template Mesh");
  // Both objects start with the same mesh in their holders, as copies of one template would. Each
  // sector has to replace it with its own, or one ring's rebuild would reshape the other.
  auto build = [&](GameObject& o) {
    o.AddComponent<MeshFilter>().mesh = templateMesh;
    o.AddComponent<MeshRenderer>();
    o.AddComponentWith<BuildCircleMesh>([](BuildCircleMesh& s) { s.endAngle = 90.0f; });
  };
  GameObject& first = engine.scene.CreateObject("Ring 1");
  build(first);
  GameObject& second = engine.scene.CreateObject("Ring 2");
  build(second);
  ASSERT_NE(first.GetComponent<BuildCircleMesh>(), nullptr);
  ASSERT_NE(second.GetComponent<BuildCircleMesh>(), nullptr);
  ASSERT_NE(first.GetComponent<MeshFilter>(), nullptr);
  ASSERT_NE(second.GetComponent<MeshFilter>(), nullptr);
  BuildCircleMesh& m1 = *first.GetComponent<BuildCircleMesh>();
  BuildCircleMesh& m2 = *second.GetComponent<BuildCircleMesh>();

  ASSERT_TRUE(m1.mesh);
  ASSERT_TRUE(m2.mesh);
  EXPECT_NE(m1.mesh, m2.mesh);
  EXPECT_NE(m1.mesh, templateMesh);
  EXPECT_EQ(m1.mesh->Name(), "Circle Mesh for Ring 1");
  EXPECT_EQ(m2.mesh->Name(), "Circle Mesh for Ring 2");
  EXPECT_EQ(first.GetComponent<MeshFilter>()->mesh, m1.mesh);
  EXPECT_EQ(second.GetComponent<MeshFilter>()->mesh, m2.mesh);
  EXPECT_TRUE(templateMesh->Vertices().empty()) << "the template's mesh is left alone";

  // Half a turn holds 31 stations, so 62 vertices, while the second ring keeps the 32 of its
  // quarter turn.
  m1.endAngle = 180.0f;
  Frame();
  EXPECT_EQ(m1.mesh->Vertices().size(), 62u);
  EXPECT_EQ(m2.mesh->Vertices().size(), 32u);
}

// Made ahead of play, a sector can wait to be built until it first shows: nothing is built for
// one that stays hidden, its storage is taken when it is made (so building allocates nothing),
// and the first frame that updates it builds what an eager one built at once.
TEST_F(BuildCircleMeshTest, ASectorBuiltWhenFirstUsedWaitsUntilItShows) {
  // The inner lambda takes the flag by value because it runs inside Sector, after this outer call
  // and its parameter are gone.
  const auto settings = [](bool later) {
    return [later](BuildCircleMesh& s) {
      s.elements = 720;
      s.endAngle = 135.0f;
      s.trueEnds = true;
      s.buildWhenFirstUsed = later;
    };
  };
  BuildCircleMesh& eager = Sector("eager", settings(false));
  BuildCircleMesh& later = Sector("later", settings(true));
  BuildCircleMesh& hidden = Sector("hidden", settings(true));
  // Switched off before the first frame, so no update ever reaches it and its build stays pending.
  hidden.Owner().SetActive(false);
  EXPECT_EQ(eager.RebuildCount(), 1);
  EXPECT_EQ(later.RebuildCount(), 0);
  EXPECT_TRUE(later.MeshWaits());
  ASSERT_TRUE(later.mesh);
  EXPECT_TRUE(later.mesh->Vertices().empty());
  EXPECT_GE(later.mesh->Vertices().capacity(), 2u * 724u) << "room for the largest sector is taken at once";
  EXPECT_GE(later.AllVertices().capacity(), 2u * 724u);

  // This frame gives the waiting sector its one build. At half-degree steps 135 degrees takes 271
  // pairs, 542 vertices, well within the room reserved for a full turn.
  Frame();
  EXPECT_FALSE(later.MeshWaits());
  EXPECT_EQ(later.RebuildCount(), 1);
  EXPECT_EQ(later.mesh->Vertices(), eager.mesh->Vertices());
  EXPECT_EQ(later.mesh->Triangles(), eager.mesh->Triangles());
  EXPECT_EQ(later.mesh->Contours(), eager.mesh->Contours());
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(hidden.RebuildCount(), 0) << "a sector never shown is never built";
  EXPECT_TRUE(hidden.MeshWaits());
}

TEST_F(BuildCircleMeshTest, WithoutANewMeshTheFirstFrameBuildsIntoTheAttachedOne) {
  const auto attached = std::make_shared<Mesh>("Template Mesh");
  GameObject& o = engine.scene.CreateObject("Ring");
  o.AddComponent<MeshFilter>().mesh = attached;
  o.AddComponent<MeshRenderer>();
  BuildCircleMesh& m = o.AddComponentWith<BuildCircleMesh>([](BuildCircleMesh& s) {
    // With this off, adding the component neither makes a mesh nor builds one. The first frame
    // then fills the mesh already in the holder, which keeps its name.
    s.createNewMeshOnCreate = false;
    s.endAngle = 90.0f;
  });
  EXPECT_EQ(m.RebuildCount(), 0);
  EXPECT_TRUE(attached->Vertices().empty());
  Frame();
  EXPECT_EQ(m.mesh, attached);
  EXPECT_EQ(attached->Name(), "Template Mesh");
  EXPECT_EQ(attached->Vertices().size(), 32u);
}

TEST_F(BuildCircleMeshTest, AddsAMissingHolderAndRenderer) {
  GameObject& o = engine.scene.CreateObject("Bare");
  BuildCircleMesh& m = o.AddComponent<BuildCircleMesh>();
  ASSERT_NE(o.GetComponent<MeshFilter>(), nullptr);
  ASSERT_NE(o.GetComponent<MeshRenderer>(), nullptr);
  ASSERT_TRUE(m.mesh);
  EXPECT_EQ(o.GetComponent<MeshFilter>()->mesh, m.mesh);
  EXPECT_EQ(m.mesh->Name(), "Circle Mesh for Bare");
  // The untouched settings give a full turn on 60 stations, two vertices each.
  EXPECT_EQ(m.mesh->Vertices().size(), 120u);
}

// The outline the drawer feathers: of a sector on quarter-degree stations, its inner
// and outer arcs and its two ends, never an edge two of its triangles share.
TEST_F(BuildCircleMeshTest, OutlineIsTheTwoArcsAndTheEndsOfASector) {
  struct Case {
    const char* name;
    float endAngle;
    std::size_t edges;  // 360 stations a quarter-turn: 360 steps on each arc, plus the two ends
  };
  const Case cases[] = {{"quarter", 90.0f, 2 * 360 + 2}, {"full", 360.0f, 2 * 1440}, {"two degrees", 2.0f, 2 * 8 + 2}};
  for (const Case& c : cases) {
    BuildCircleMesh& m = Sector(c.name, [&](BuildCircleMesh& s) {
      s.elements = 1440;
      s.endAngle = c.endAngle;
    });
    const auto& outline = m.mesh->Outline();
    EXPECT_EQ(outline.size(), c.edges) << c.name;
    const auto& v = m.AllVertices();
    for (const auto& e : outline) {
      // Inner-edge vertices are even, outer ones odd: an arc joins two of a kind one station
      // apart (or the last station back to the first), an end joins the two of one station.
      const bool end = e.b == e.a + 1 && e.a % 2 == 0;
      // The second alternative is the closing step of a full turn: with 2880 vertices it joins 0
      // to 2878 on the inner edge and 1 to 2879 on the outer. Both differences are positive
      // because an edge lists its lower index first.
      const bool arc = e.a % 2 == e.b % 2 && (e.b - e.a == 2 || e.b - e.a == static_cast<int>(v.size()) - 2);
      EXPECT_TRUE(end || arc) << c.name << ": edge " << e.a << "-" << e.b;
      EXPECT_NE(e.opposite, e.a);
      EXPECT_NE(e.opposite, e.b);
    }
  }
  // Two triangles of a square: its four sides, in the order of their ends, with each side's
  // third corner; the diagonal they share is not outline.
  Mesh square;
  // No vertices are set: the outline is worked out from the indices alone, by which edges belong
  // to a single triangle.
  square.SetTriangles(std::vector<int>{0, 1, 2, 0, 2, 3});
  const auto& sides = square.Outline();
  ASSERT_EQ(sides.size(), 4u);
  // Each row is lower end, higher end, third corner. The side that triangle 0, 2, 3 runs from 3 to
  // 0 is therefore listed as 0, 3, with corner 2.
  const int expected[4][3] = {{0, 1, 2}, {0, 3, 2}, {1, 2, 0}, {2, 3, 0}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(sides[i].a, expected[i][0]);
    EXPECT_EQ(sides[i].b, expected[i][1]);
    EXPECT_EQ(sides[i].opposite, expected[i][2]);
  }
}

// With true ends a partial sector runs from exactly its start angle to exactly its end angle,
// over the stations strictly between them; a full turn is drawn on its stations as ever.
TEST_F(BuildCircleMeshTest, TrueEndsDrawASectorExactlyBetweenItsAngles) {
  struct Case {
    const char* name;
    float start;
    float end;
    int elements;
    std::vector<float> angles;  // of the vertex pairs, in order; empty: hidden
  };
  const Case cases[] = {
      {"0..100 ends at 100, not 96", 0, 100, 60,
       {0, 6, 12, 18, 24, 30, 36, 42, 48, 54, 60, 66, 72, 78, 84, 90, 96, 100}},
      {"10..100 starts at 10, not 12", 10, 100, 60,
       {10, 12, 18, 24, 30, 36, 42, 48, 54, 60, 66, 72, 78, 84, 90, 96, 100}},
      {"0..5, narrower than a station, still shows", 0, 5, 60, {0, 5}},
      {"2.13 on 2-degree stations", 0, 2.13f, 180, {0, 2, 2.13f}},
      {"an end on a station is drawn once", 0, 12, 60, {0, 6, 12}},
      {"start and end inside one step", 7, 11, 60, {7, 11}},
      {"nothing between equal angles", 30, 30, 60, {}},
      {"start after end", 200, 100, 60, {}},
      {"no elements", 0, 90, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BuildCircleMesh& m = Sector(c.name, [&](BuildCircleMesh& s) {
      s.startAngle = c.start;
      s.endAngle = c.end;
      s.elements = c.elements;
      s.trueEnds = true;
    });
    EXPECT_EQ(Shown(m), !c.angles.empty());
    // No geometry is checked for a hidden sector. Equal or reversed angles hide it, and so does
    // having no elements, even though true ends need no station between them.
    if (c.angles.empty()) continue;
    const std::size_t n = c.angles.size();
    // The count here is of vertex pairs, the two ends included, and not of stations: 7..11
    // contains no station but still counts 2.
    EXPECT_EQ(m.count, static_cast<int>(n));
    ASSERT_EQ(m.AllVertices().size(), 2 * n);
    ASSERT_EQ(m.AllTriangles().size(), 6 * n - 6);
    for (std::size_t i = 0; i < n; ++i) {
      EXPECT_TRUE(IsPointAt(m.AllVertices()[2 * i], c.angles[i], 50.0)) << "pair " << i;
      EXPECT_TRUE(IsPointAt(m.AllVertices()[2 * i + 1], c.angles[i], 60.0)) << "pair " << i;
    }
    ExpectClockwiseAndComplete(m);
  }
  // The angles are left at the full turn, where true ends must not add a second pair at 360 on top
  // of station 0.
  BuildCircleMesh& full = Sector("full", [](BuildCircleMesh& s) {
    s.elements = 60;
    s.trueEnds = true;
  });
  EXPECT_EQ(full.count, 60);
  EXPECT_EQ(full.AllTriangles().size(), 360u) << "the closing quad joins 354 back to 0";
}

// Moving an end by less than a station moves the drawn end with it (without true ends the
// geometry would wait for a station to enter or leave); other values rebuild as before.
TEST_F(BuildCircleMeshTest, TrueEndsFollowEveryChangeOfAnAngle) {
  BuildCircleMesh& m = Sector("Arc", [](BuildCircleMesh& s) {
    s.endAngle = 100.0f;
    s.trueEnds = true;
  });
  const int before = m.RebuildCount();
  // No station lies between 100 and 101.5, so the number of pairs stays at 18; only watching the
  // angle itself can cause this rebuild.
  m.endAngle = 101.5f;
  Frame();
  EXPECT_EQ(m.RebuildCount(), before + 1);
  EXPECT_TRUE(IsPointAt(m.AllVertices().back(), 101.5, 60.0));
  // Again 18 pairs, with the first one moved from 0 to 3 and station 6 still next.
  m.startAngle = 3.0f;
  Frame();
  EXPECT_EQ(m.RebuildCount(), before + 2);
  EXPECT_TRUE(IsPointAt(m.AllVertices()[0], 3.0, 50.0));
  Frame();
  EXPECT_EQ(m.RebuildCount(), before + 2) << "nothing changed, nothing rebuilt";
  m.endAngle = 2.0f;  // before the start: hidden, and shown again at its angles afterwards
  Frame();
  EXPECT_FALSE(Shown(m));
  m.endAngle = 4.0f;
  Frame();
  EXPECT_TRUE(Shown(m));
  // Between 3 and 4 there is no station, so the sector is just its two end pairs, and index 2 is
  // the inner vertex at the end angle.
  ASSERT_EQ(m.AllVertices().size(), 4u);
  EXPECT_TRUE(IsPointAt(m.AllVertices()[2], 4.0, 50.0));
}

}  // namespace
}  // namespace ovl::test

namespace ovl::test {
namespace {

// Joins the pieces in the order given, so that an expected contour can be written as runs and
// single indices.
std::vector<int> Seq(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
std::vector<int> Range(int from, int to, int step) {  // from, from + step, ... up to and with to
  std::vector<int> out;
  // The sign of step chooses the direction of the comparison, and step must not be 0. The end is
  // included only when the steps land on it: Range(30, 0, -2) finishes with 0.
  for (int i = from; step > 0 ? i <= to : i >= to; i += step) out.push_back(i);
  return out;
}

TEST_F(BuildCircleMeshTest, TheMeshCarriesItsOutlineBesideItsTriangles) {
  struct Case {
    const char* name;
    float end;
    bool caps;
    // Vertex indices in drawing order, with CONTOUR_END after each closed contour. The closing
    // edge is implied: the single quad is 1, 3, 2, 0, and the step from 0 back to 1 is its start
    // edge.
    std::vector<int> contours;
  };
  const int E = Mesh::CONTOUR_END;
  const Case cases[] = {
      // 16 stations: outer vertices 1, 3, ..., 31 out, inner 30, 28, ..., 0 back.
      {"quarter: outer edge out, inner edge back", 90, false, Seq({Range(1, 31, 2), Range(30, 0, -2), {E}})},
      // Caps 32 (start, inner), 33 (start, outer), 34 (end, inner), 35 (end, outer).
      {"quarter with caps: round the caps", 90, true, Seq({{33}, Range(1, 31, 2), {35, 34}, Range(30, 0, -2), {32, E}})},
      // 60 stations: the outer circle one way, the hole the other.
      {"full turn: two contours", 360, false, Seq({Range(1, 119, 2), {E}, Range(118, 0, -2), {E}})},
      {"a single quad", 6, false, {1, 3, 2, 0, E}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BuildCircleMesh& m = Sector(c.name, [&](BuildCircleMesh& s) {
      s.endAngle = c.end;
      s.elements = 60;
      s.addCaps = c.caps;
      s.innerRadius = 50;
      s.circleWidth = 10;
    });
    ASSERT_TRUE(m.mesh);
    // An exact comparison, so the starting vertex and the direction of each contour count as well
    // as its shape.
    EXPECT_EQ(m.mesh->Contours(), c.contours);
  }
}

}  // namespace
}  // namespace ovl::test
