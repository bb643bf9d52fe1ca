#include "game/BoardTweens.h"

#include <cmath>

#include "engine/GameObject.h"
#include "engine/MathUtil.h"
#include "engine/Tween.h"
#include "game/MovingCircle.h"
#include "game/RotatingCircle.h"
#include "geometry/ColorTheme.h"

namespace ovl {

namespace {

// The ring's x and y scale; z keeps the value it had when the tween began.
struct CircleScale {
  RotatingCircle& ring;
  float target;
  TweenAction endAction;
  glm::vec3 scale{1.0f};
  float start = 1.0f;

  void Begin() {
    scale = ring.Owner().LocalScale();
    start = scale.x;
  }
  bool Arrived() const { return std::fabs(target - scale.x) < 0.0001f; }
  void Step(float t) { Write(Lerp(start, target, t)); }
  void Finish() {
    Write(target);
    if (endAction) endAction();
  }
  void Write(float s) {
    scale.x = s;
    scale.y = s;
    ring.Owner().SetLocalScale(scale);
  }
};

// A new ring's tint fades in from transparent; its red, green and blue stay as they began, and
// the alpha jumps from at least 0.95 to 1 at the end.
struct CircleAlpha {
  RotatingCircle& ring;
  Color current{};

  void Begin() { current = ring.StdColor().WithAlpha(0.0f); }
  bool Arrived() const { return std::fabs(1.0f - current.a) < 0.05f; }
  void Step(float t) {
    current.a = Lerp(0.0f, 1.0f, t);
    Write();
  }
  void Finish() {
    current.a = 1.0f;
    Write();
  }
  void Write() {
    if (ring.Owner().ActiveInHierarchy()) ring.SetStdColor(current);
  }
};

// Both colour tweens: onlyWhileActive leaves a piece that went back to the pool alone, though
// the tween runs on until its blend arrives. Alpha follows the blend but, like the distance,
// does not hold the tween open; the tween ends one frame after it wrote the end colour.
struct SectorColor {
  TurningSector& sector;
  Color end;
  bool onlyWhileActive;
  Color start{};
  Color current{};

  void Begin() { start = current = sector.StdColor(); }
  bool Arrived() const { return ColorTheme::ColorDistance(current, end) < 0.0005f; }
  void Step(float t) {
    current = Lerp(start, end, t);
    Write(current);
  }
  void Finish() { Write(end); }
  void Write(const Color& c) {
    if (!onlyWhileActive || sector.Owner().ActiveInHierarchy()) sector.SetStdColor(c);
  }
};

// The end test reads the live angle; the blend always starts from the remembered one.
struct ArcAngle {
  BuildCircleMesh& mesh;
  float target;
  bool* clearAtEnd;
  float start = 0.0f;

  void Begin() { start = mesh.endAngle; }
  bool Arrived() const { return std::fabs(target - mesh.endAngle) < 0.05f; }
  void Step(float t) { mesh.endAngle = LerpAngle(start, target, t); }
  void Finish() {
    mesh.endAngle = target;
    if (clearAtEnd != nullptr) *clearAtEnd = false;
  }
};

// A cut piece flies outwards and fades out linearly with the distance travelled; with a
// completion it ends invisible and back at its starting radius, ready for the pool.
struct ArcRadius {
  MovingCircle& piece;
  Color startColor;
  float target;
  TweenAction endAction;
  float start = 0.0f;
  Color current{};

  BuildCircleMesh& Mesh() const { return piece.CircleMesh(); }
  void Begin() {
    piece.SetStdColor(startColor);
    start = Mesh().innerRadius;
    current = startColor.WithAlpha(1.0f);
  }
  bool Arrived() const { return std::fabs(target - Mesh().innerRadius) < 0.05f; }
  void Step(float t) {
    Mesh().innerRadius = Lerp(start, target, t);
    current.a = 1.0f - (Mesh().innerRadius - start) / (target - start);
    piece.SetStdColor(current);
  }
  void Finish() {
    Mesh().innerRadius = target;
    current.a = 0.0f;
    piece.SetStdColor(current);
    if (endAction) Mesh().innerRadius = start;
  }
  void Done() {
    if (endAction) endAction();
  }
};

}  // namespace

Routine AnimateCircleScale(RotatingCircle& rotCircle, float targetScale, float speed, TweenAction endAction) {
  return RunTween(CircleScale{rotCircle, targetScale, std::move(endAction)}, {.speed = speed});
}

Routine AnimateCircleAlpha(RotatingCircle& rotCircle, float speed) {
  return RunTween(CircleAlpha{rotCircle}, {.speed = speed});
}

Routine AnimateCircleColor(RotatingCircle& rotCircle, float speed, Color endColor) {
  return RunTween(SectorColor{rotCircle, endColor, false}, {.speed = speed, .tailFrames = 1});
}

Routine AnimateArcColor(MovingCircle& rotCircle, float speed, Color endColor) {
  return RunTween(SectorColor{rotCircle, endColor, true}, {.speed = speed, .tailFrames = 1});
}

Routine AnimateArcAngle(BuildCircleMesh& circleMesh, float targetAngle, float speed, bool* clearAtEnd) {
  return RunTween(ArcAngle{circleMesh, targetAngle, clearAtEnd}, {.speed = speed});
}

Routine AnimateArcRadius(MovingCircle& rotCircle, Color startColor, float targetRadius, float speed,
                         TweenAction endAction) {
  // The piece stays as it was for one frame, then shows the arc's colour and starts to fly.
  const int tail = endAction ? 1 : 0;
  return RunTween(ArcRadius{rotCircle, startColor, targetRadius, std::move(endAction)},
                  {.speed = speed, .leadFrames = 1, .tailFrames = tail});
}

}  // namespace ovl
