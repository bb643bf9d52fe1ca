#include "app/Sprites.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace ovl::sprites {

namespace {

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
    Quad(a + n, b + n, b - n, a - n, color);
  }
  // A capsule filling the unit square of an element aspect times wider than high.
  void Capsule(float aspect, Color color) {
    const glm::vec2 r{0.5f / aspect, 0.5f};
    const glm::vec2 left{r.x, 0.5f};
    const glm::vec2 right{1.0f - r.x, 0.5f};
    Quad({left.x, 0.0f}, {right.x, 0.0f}, {right.x, 1.0f}, {left.x, 1.0f}, color);
    HalfDisc(left, r, 180.0f, color);
    HalfDisc(right, r, 0.0f, color);
  }

  // A convex outline filled as a fan from its centre, so the shape is one piece.
  void Fan(glm::vec2 c, const std::vector<glm::vec2>& outline, Color color) {
    const int centre = Add(c, color);
    const int first = static_cast<int>(points.size());
    const int n = static_cast<int>(outline.size());
    for (glm::vec2 p : outline) Add(p, color);
    for (int i = 0; i < n; ++i) Tri(centre, first + i, first + (i + 1) % n);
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
  void HalfDisc(glm::vec2 c, glm::vec2 r, float facing, Color color) {
    // facing 0: the half on the right; 180: the half on the left.
    const int centre = Add(c, color);
    const int first = static_cast<int>(points.size());
    const int segments = 24;
    for (int i = 0; i <= segments; ++i) {
      const float a = (facing + 180.0f * i / segments) * std::numbers::pi_v<float> / 180.0f;
      Add({c.x + r.x * std::sin(a), c.y - r.y * std::cos(a)}, color);
    }
    for (int i = 0; i < segments; ++i) Tri(centre, first + i, first + i + 1);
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
    s.Ring(CENTRE, 0.5f, 0.46f, Color(1, 1, 1, 0.45f));
    s.Ring(CENTRE, 0.36f, 0.32f, Color(1, 1, 1, 0.75f));
    s.Disc(CENTRE, 0.19f, SOLID);
    return s.Build("PressHint");
  }();
  return sprite;
}

std::shared_ptr<const Sprite> Card(float aspect, float radius) {
  // The corners are round on screen: their radius in the unit square is wider than high.
  const glm::vec2 r{radius / aspect, radius};
  const glm::vec2 corners[4] = {{1.0f - r.x, r.y}, {1.0f - r.x, 1.0f - r.y}, {r.x, 1.0f - r.y}, {r.x, r.y}};
  std::vector<glm::vec2> outline;
  const int steps = 12;
  for (int k = 0; k < 4; ++k) {
    for (int i = 0; i <= steps; ++i) {
      // Angle 0 up, clockwise: corner k covers 90k .. 90(k + 1).
      const float a = (90.0f * static_cast<float>(k) + 90.0f * static_cast<float>(i) / steps) *
                      std::numbers::pi_v<float> / 180.0f;
      outline.push_back({corners[k].x + r.x * std::sin(a), corners[k].y - r.y * std::cos(a)});
    }
  }
  ShapeBuilder s;
  s.Fan(CENTRE, outline, SOLID);
  return s.Build("Card");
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

}  // namespace ovl::sprites
