#include "app/Sprites.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace ovl::sprites {

namespace {

constexpr glm::vec2 CENTRE_POINT{0.5f, 0.5f};

// Collects triangles with per-vertex colours, then hands them to a sprite.
class ShapeBuilder {
 public:
  void Disc(glm::vec2 c, float r, Color color, int segments = 64) {
    const int centre = Add(c, color);
    const int first = static_cast<int>(points.size());
    for (int i = 0; i < segments; ++i) Add(Polar(c, r, 360.0f * i / segments), color);
    for (int i = 0; i < segments; ++i) Tri(centre, first + i, first + (i + 1) % segments);
  }
  void Ring(glm::vec2 c, float outer, float inner, Color color, float from = 0, float to = 360, int segments = 72) {
    const bool full = to - from >= 360.0f;
    const int steps = full ? segments : std::max(2, static_cast<int>(segments * (to - from) / 360.0f));
    const int first = static_cast<int>(points.size());
    const int count = full ? steps : steps + 1;
    for (int i = 0; i < count; ++i) {
      const float a = from + (to - from) * i / steps;
      Add(Polar(c, inner, a), color);
      Add(Polar(c, outer, a), color);
    }
    for (int i = 0; i < steps; ++i) {
      const int a = first + 2 * i;
      const int b = first + 2 * ((i + 1) % count);
      Tri(a, a + 1, b + 1);
      Tri(a, b + 1, b);
    }
  }
  void Quad(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec2 d, Color color) {
    const int i = Add(a, color);
    Add(b, color);
    Add(c, color);
    Add(d, color);
    Tri(i, i + 1, i + 2);
    Tri(i, i + 2, i + 3);
  }
  void Triangle(glm::vec2 a, glm::vec2 b, glm::vec2 c, Color color) {
    const int i = Add(a, color);
    Add(b, color);
    Add(c, color);
    Tri(i, i + 1, i + 2);
  }
  // A bar of the given thickness from a to b.
  void Bar(glm::vec2 a, glm::vec2 b, float thickness, Color color) {
    const glm::vec2 d = b - a;
    const float len = std::sqrt(d.x * d.x + d.y * d.y);
    const glm::vec2 n{-d.y / len * thickness * 0.5f, d.x / len * thickness * 0.5f};
    Quad(a - n, b - n, b + n, a + n, color);
  }
  // A capsule filling the unit square of an element aspect times wider than high.
  void Capsule(float aspect, Color color) { RoundedRect(0.5f / aspect, 0.5f, color); }

  // The unit square with its corners rounded by radii (rx, ry), as one fan around the centre so
  // only the outline is feathered.
  void RoundedRect(float rx, float ry, Color color) {
    const int centre = Add(CENTRE_POINT, color);
    const int first = static_cast<int>(points.size());
    const int segments = 32;  // smooth at the size of a full-width button
    const glm::vec2 corners[] = {{1.0f - rx, ry}, {1.0f - rx, 1.0f - ry}, {rx, 1.0f - ry}, {rx, ry}};
    for (int c = 0; c < 4; ++c) {
      for (int i = 0; i <= segments; ++i) {
        const float a = (90.0f * c + 90.0f * i / segments) * std::numbers::pi_v<float> / 180.0f;
        const glm::vec2 p{corners[c].x + rx * std::sin(a), corners[c].y - ry * std::cos(a)};
        // A capsule's arcs meet without a straight side between them: no point twice.
        const bool repeat = static_cast<int>(points.size()) > first && glm::length(points.back() - p) < 1e-5f;
        if (!repeat) Add(p, color);
      }
    }
    if (glm::length(points.back() - points[static_cast<std::size_t>(first)]) < 1e-5f) {
      points.pop_back();
      colors.pop_back();
    }
    const int count = static_cast<int>(points.size()) - first;
    for (int i = 0; i < count; ++i) Tri(centre, first + i, first + (i + 1) % count);
  }

  // Into a sprite that is drawn again and again: its storage, and this builder's, are kept.
  void BuildInto(Sprite& sprite, const char* name) {
    sprite.name.assign(name);
    scratch.clear();
    for (glm::vec2 p : points) scratch.emplace_back(p.x, p.y, 0.0f);
    sprite.mesh.SetName(name);
    sprite.mesh.SetVertices(scratch);
    sprite.mesh.SetTriangles(triangles);
    sprite.vertexColors.assign(colors.begin(), colors.end());
  }
  void Reset() {
    points.clear();
    colors.clear();
    triangles.clear();
  }

  std::shared_ptr<const Sprite> Build(const char* name) {
    auto sprite = std::make_shared<Sprite>();
    sprite->name = name;
    std::vector<glm::vec3> vertices;
    vertices.reserve(points.size());
    for (glm::vec2 p : points) vertices.emplace_back(p.x, p.y, 0.0f);
    sprite->mesh.SetName(name);
    sprite->mesh.SetVertices(vertices);
    sprite->mesh.SetTriangles(triangles);
    sprite->vertexColors = colors;
    return sprite;
  }

 private:
  // Angle 0 points up, angles grow clockwise on screen (y is down).
  static glm::vec2 Polar(glm::vec2 c, float r, float degrees) {
    const float a = degrees * std::numbers::pi_v<float> / 180.0f;
    return {c.x + r * std::sin(a), c.y - r * std::cos(a)};
  }
  int Add(glm::vec2 p, Color c) {
    points.push_back(p);
    colors.push_back(c);
    return static_cast<int>(points.size()) - 1;
  }
  void Tri(int a, int b, int c) { triangles.insert(triangles.end(), {a, b, c}); }

  std::vector<glm::vec2> points;
  std::vector<Color> colors;
  std::vector<int> triangles;
  std::vector<glm::vec3> scratch;  // BuildInto's vertices
};

constexpr glm::vec2 CENTRE{0.5f, 0.5f};
constexpr Color SOLID = Color::White();

void Speaker(ShapeBuilder& s, float shift) {
  s.Quad({0.30f + shift, 0.42f}, {0.38f + shift, 0.42f}, {0.38f + shift, 0.58f}, {0.30f + shift, 0.58f}, SOLID);
  s.Quad({0.38f + shift, 0.42f}, {0.50f + shift, 0.31f}, {0.50f + shift, 0.69f}, {0.38f + shift, 0.58f}, SOLID);
}

}  // namespace

std::shared_ptr<const Sprite> Disc() {
  static const auto sprite = [] {
    ShapeBuilder s;
    s.Disc(CENTRE, 0.5f, SOLID);
    return s.Build("Disc");
  }();
  return sprite;
}

std::shared_ptr<const Sprite> PlayButton() {
  static const auto sprite = [] {
    ShapeBuilder s;
    s.Disc(CENTRE, 0.47f, Color(1, 1, 1, 0.10f));
    s.Ring(CENTRE, 0.5f, 0.465f, SOLID);
    s.Triangle({0.41f, 0.32f}, {0.70f, 0.5f}, {0.41f, 0.68f}, SOLID);
    return s.Build("PlayButton");
  }();
  return sprite;
}

std::shared_ptr<const Sprite> RoundOutline() {
  static const auto sprite = [] {
    ShapeBuilder s;
    s.Disc(CENTRE, 0.47f, Color(1, 1, 1, 0.08f));
    s.Ring(CENTRE, 0.5f, 0.45f, SOLID);
    return s.Build("RoundOutline");
  }();
  return sprite;
}

std::shared_ptr<const Sprite> SoundOn() {
  static const auto sprite = [] {
    ShapeBuilder s;
    s.Disc(CENTRE, 0.47f, Color(1, 1, 1, 0.08f));
    s.Ring(CENTRE, 0.5f, 0.45f, SOLID);
    Speaker(s, -0.04f);
    s.Ring({0.46f, 0.5f}, 0.14f, 0.105f, SOLID, 45.0f, 135.0f, 64);
    s.Ring({0.46f, 0.5f}, 0.23f, 0.195f, SOLID, 45.0f, 135.0f, 64);
    return s.Build("SoundOn");
  }();
  return sprite;
}

std::shared_ptr<const Sprite> SoundOff() {
  static const auto sprite = [] {
    ShapeBuilder s;
    s.Disc(CENTRE, 0.47f, Color(1, 1, 1, 0.08f));
    s.Ring(CENTRE, 0.5f, 0.45f, SOLID);
    Speaker(s, -0.04f);
    s.Bar({0.56f, 0.41f}, {0.72f, 0.59f}, 0.045f, SOLID);
    s.Bar({0.56f, 0.59f}, {0.72f, 0.41f}, 0.045f, SOLID);
    return s.Build("SoundOff");
  }();
  return sprite;
}

std::shared_ptr<const Sprite> Pill(float aspect) {
  ShapeBuilder s;
  s.Capsule(aspect, SOLID);
  return s.Build("Pill");
}

std::shared_ptr<const Sprite> PressHint() {
  static const auto sprite = [] {
    ShapeBuilder s;
    // The point the finger presses, with two ripples opening above it; they stop short of the
    // finger so it reads in front of them.
    const glm::vec2 touch{0.40f, 0.25f};
    s.Ring(touch, 0.145f, 0.115f, Color(1, 1, 1, 0.8f), -120.0f, 120.0f, 48);
    s.Ring(touch, 0.235f, 0.210f, Color(1, 1, 1, 0.4f), -110.0f, 110.0f, 64);
    // The hand: the index finger up to the point, the folded fingers, the thumb and the palm.
    auto capsule = [&s](glm::vec2 a, glm::vec2 b, float width) {
      s.Bar(a, b, width, SOLID);
      s.Disc(a, width * 0.5f, SOLID, 32);
      s.Disc(b, width * 0.5f, SOLID, 32);
    };
    capsule({0.40f, 0.31f}, {0.40f, 0.64f}, 0.125f);          // index finger
    capsule({0.52f, 0.57f}, {0.52f, 0.70f}, 0.115f);          // middle
    capsule({0.625f, 0.60f}, {0.625f, 0.72f}, 0.11f);         // ring finger
    capsule({0.725f, 0.64f}, {0.725f, 0.74f}, 0.10f);         // little finger
    capsule({0.345f, 0.72f}, {0.255f, 0.63f}, 0.105f);        // thumb
    s.Quad({0.34f, 0.64f}, {0.775f, 0.68f}, {0.72f, 0.90f}, {0.40f, 0.90f}, SOLID);  // palm
    capsule({0.40f, 0.88f}, {0.72f, 0.88f}, 0.06f);           // its rounded heel
    return s.Build("PressHint");
  }();
  return sprite;
}

namespace {
void CountdownRingShape(ShapeBuilder& s, float fraction) {
  // A faint track and, over it, what is left of the time, draining anticlockwise from 12 o'clock.
  s.Disc(CENTRE, 0.45f, Color(0, 0, 0, 0.35f));
  s.Ring(CENTRE, 0.5f, 0.455f, Color(1, 1, 1, 0.16f));
  const float f = std::clamp(fraction, 0.0f, 1.0f);
  if (f > 0.0f) s.Ring(CENTRE, 0.5f, 0.455f, SOLID, 0.0f, 360.0f * f, 96);
}
}  // namespace

std::shared_ptr<const Sprite> Spinner(float turn) {
  ShapeBuilder s;
  s.Ring(CENTRE, 0.5f, 0.36f, Color(1, 1, 1, 0.16f));
  const float from = 360.0f * (turn - std::floor(turn));
  s.Ring(CENTRE, 0.5f, 0.36f, SOLID, from, from + 110.0f, 48);
  return s.Build("Spinner");
}

std::shared_ptr<const Sprite> PlayMark() {
  ShapeBuilder s;
  s.Triangle({0.28f, 0.18f}, {0.84f, 0.5f}, {0.28f, 0.82f}, SOLID);
  return s.Build("PlayMark");
}

std::shared_ptr<const Sprite> CountdownRing(float fraction) {
  ShapeBuilder s;
  CountdownRingShape(s, fraction);
  return s.Build("CountdownRing");
}

void DrawCountdownRing(float fraction, Sprite& into) {
  thread_local ShapeBuilder s;
  s.Reset();
  CountdownRingShape(s, fraction);
  s.BuildInto(into, "CountdownRing");
}

namespace {
void RoundButtonBase(ShapeBuilder& s) {
  s.Disc(CENTRE, 0.47f, Color(1, 1, 1, 0.08f));
  s.Ring(CENTRE, 0.5f, 0.45f, SOLID);
}
}  // namespace

std::shared_ptr<const Sprite> Leaderboard() {
  static const auto sprite = [] {
    ShapeBuilder s;
    RoundButtonBase(s);
    const float base = 0.70f;
    s.Quad({0.265f, 0.53f}, {0.395f, 0.53f}, {0.395f, base}, {0.265f, base}, SOLID);  // second
    s.Quad({0.435f, 0.43f}, {0.565f, 0.43f}, {0.565f, base}, {0.435f, base}, SOLID);  // first
    s.Quad({0.605f, 0.58f}, {0.735f, 0.58f}, {0.735f, base}, {0.605f, base}, SOLID);  // third
    // A five-pointed star above the winner's step.
    const glm::vec2 c{0.5f, 0.325f};
    const float outer = 0.075f;
    const float inner = 0.031f;
    for (int i = 0; i < 5; ++i) {
      const float a = 72.0f * static_cast<float>(i);
      const auto at = [&](float r, float deg) {
        const float rad = deg * std::numbers::pi_v<float> / 180.0f;
        return glm::vec2{c.x + r * std::sin(rad), c.y - r * std::cos(rad)};
      };
      s.Triangle(c, at(inner, a - 36.0f), at(outer, a), SOLID);
      s.Triangle(c, at(outer, a), at(inner, a + 36.0f), SOLID);
    }
    return s.Build("Leaderboard");
  }();
  return sprite;
}

std::shared_ptr<const Sprite> Share() {
  static const auto sprite = [] {
    ShapeBuilder s;
    RoundButtonBase(s);
    const glm::vec2 top{0.615f, 0.335f};
    const glm::vec2 left{0.375f, 0.5f};
    const glm::vec2 bottom{0.615f, 0.665f};
    s.Bar(left, top, 0.04f, SOLID);
    s.Bar(left, bottom, 0.04f, SOLID);
    for (glm::vec2 p : {top, left, bottom}) s.Disc(p, 0.072f, SOLID, 40);
    return s.Build("Share");
  }();
  return sprite;
}

std::shared_ptr<const Sprite> Like() {
  static const auto sprite = [] {
    ShapeBuilder s;
    RoundButtonBase(s);
    // Two lobes and the point below, joined along the lobes' tangents.
    const float r = 0.12f;
    const float k = r * std::numbers::sqrt2_v<float> * 0.5f;
    const glm::vec2 leftLobe{0.5f - k, 0.44f};
    const glm::vec2 rightLobe{0.5f + k, 0.44f};
    const glm::vec2 leftEdge{leftLobe.x - k, leftLobe.y + k};
    const glm::vec2 rightEdge{rightLobe.x + k, rightLobe.y + k};
    const glm::vec2 tip{0.5f, leftEdge.y + (0.5f - leftEdge.x)};
    s.Disc(leftLobe, r, SOLID, 48);
    s.Disc(rightLobe, r, SOLID, 48);
    s.Quad(leftLobe, rightLobe, rightEdge, leftEdge, SOLID);
    s.Triangle(leftEdge, rightEdge, tip, SOLID);
    return s.Build("Like");
  }();
  return sprite;
}

std::shared_ptr<const Sprite> Panel(float aspect, float radius) {
  ShapeBuilder s;
  s.RoundedRect(radius / aspect, radius, SOLID);
  return s.Build("Panel");
}

std::shared_ptr<const Sprite> PowerIcon() {
  static const auto sprite = [] {
    ShapeBuilder s;
    s.Disc(CENTRE, 0.47f, Color(1, 1, 1, 0.08f));
    s.Ring(CENTRE, 0.5f, 0.45f, SOLID);
    s.Ring(CENTRE, 0.22f, 0.18f, SOLID, 35.0f, 325.0f, 64);
    s.Bar({0.5f, 0.24f}, {0.5f, 0.5f}, 0.045f, SOLID);
    return s.Build("PowerIcon");
  }();
  return sprite;
}

std::shared_ptr<const Sprite> Watch() {
  static const auto sprite = [] {
    ShapeBuilder s;
    s.Disc(CENTRE, 0.47f, Color(1, 1, 1, 0.08f));
    s.Ring(CENTRE, 0.5f, 0.45f, SOLID);
    // An arrow turning back round the centre, anticlockwise: its track from 10 o'clock clockwise
    // nearly all the way round, its head at the 10 o'clock end pointing back along the turn.
    const float outer = 0.265f;
    const float inner = 0.225f;
    const float from = -50.0f;
    const float to = 235.0f;
    s.Ring(CENTRE, outer, inner, SOLID, from, to, 64);
    const auto at = [](float r, float degrees) {
      const float a = degrees * std::numbers::pi_v<float> / 180.0f;
      return glm::vec2{CENTRE.x + r * std::sin(a), CENTRE.y - r * std::cos(a)};
    };
    const float mid = 0.5f * (outer + inner);
    s.Triangle(at(mid + 0.075f, from), at(mid - 0.075f, from), at(mid, from - 34.0f), SOLID);
    // The round played again: a small play triangle inside.
    s.Triangle({0.455f, 0.42f}, {0.585f, 0.5f}, {0.455f, 0.58f}, SOLID);
    return s.Build("Watch");
  }();
  return sprite;
}

}  // namespace ovl::sprites
