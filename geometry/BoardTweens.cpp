#include "geometry/BoardTweens.h"

#include <cmath>

#include "engine/GameObject.h"
#include "engine/MathUtil.h"
#include "engine/Time.h"
#include "game/MovingCircle.h"
#include "game/RotatingCircle.h"
#include "geometry/ColorTheme.h"

namespace ovl {

namespace {
float Elapsed(double startTime) { return static_cast<float>(Time::Now() - startTime); }
}  // namespace

Routine AnimateCircleScale(RotatingCircle& rotCircle, float targetScale, float speed, TweenAction endAction) {
  const double startTime = Time::Now();
  glm::vec3 scale = rotCircle.Owner().LocalScale();
  const float startScale = scale.x;
  while (std::fabs(targetScale - scale.x) >= 0.0001f) {
    const float s = Lerp(startScale, targetScale, speed * Elapsed(startTime));
    scale.x = s;
    scale.y = s;
    rotCircle.Owner().SetLocalScale(scale);
    co_await WaitNextFrame();
  }
  scale.x = targetScale;
  scale.y = targetScale;
  rotCircle.Owner().SetLocalScale(scale);
  if (endAction) endAction();
}

Routine AnimateCircleAlpha(RotatingCircle& rotCircle, float speed) {
  Color current = rotCircle.StdColor().WithAlpha(0.0f);
  const double startTime = Time::Now();
  while (std::fabs(1.0f - current.a) >= 0.05f) {
    current.a = Lerp(0.0f, 1.0f, speed * Elapsed(startTime));
    if (rotCircle.Owner().ActiveInHierarchy()) rotCircle.SetStdColor(current);
    co_await WaitNextFrame();
  }
  current.a = 1.0f;
  if (rotCircle.Owner().ActiveInHierarchy()) rotCircle.SetStdColor(current);
}

namespace {
// Both colour tweens: onlyWhileActive leaves a piece that went back to the pool alone, though
// the tween runs on until its blend arrives.
Routine AnimateSectorColor(TurningSector& sector, float speed, Color endColor, bool onlyWhileActive) {
  const Color startColor = sector.StdColor();
  Color current = startColor;
  const double startTime = Time::Now();
  auto write = [&](const Color& c) {
    if (!onlyWhileActive || sector.Owner().ActiveInHierarchy()) sector.SetStdColor(c);
  };
  // Alpha follows the blend but, like the distance, does not hold the tween open.
  while (ColorTheme::ColorDistance(current, endColor) >= 0.0005f) {
    current = Lerp(startColor, endColor, speed * Elapsed(startTime));
    write(current);
    co_await WaitNextFrame();
  }
  write(endColor);
  co_await WaitNextFrame();
}
}  // namespace

Routine AnimateCircleColor(RotatingCircle& rotCircle, float speed, Color endColor) {
  return AnimateSectorColor(rotCircle, speed, endColor, false);
}

Routine AnimateArcColor(MovingCircle& rotCircle, float speed, Color endColor) {
  return AnimateSectorColor(rotCircle, speed, endColor, true);
}

Routine AnimateArcAngle(BuildCircleMesh& circleMesh, float targetAngle, float speed, bool* clearAtEnd) {
  const double startTime = Time::Now();
  const float startAngle = circleMesh.endAngle;
  // The end test reads the live angle; the blend always starts from the remembered one.
  while (std::fabs(targetAngle - circleMesh.endAngle) >= 0.05f) {
    circleMesh.endAngle = LerpAngle(startAngle, targetAngle, speed * Elapsed(startTime));
    co_await WaitNextFrame();
  }
  circleMesh.endAngle = targetAngle;
  if (clearAtEnd != nullptr) *clearAtEnd = false;
}

Routine AnimateArcRadius(MovingCircle& rotCircle, Color startColor, float targetRadius, float speed,
                         TweenAction endAction) {
  // The piece stays as it was for one frame, then shows the arc's colour and starts to fly.
  co_await WaitNextFrame();
  rotCircle.SetStdColor(startColor);
  const double startTime = Time::Now();
  BuildCircleMesh& mesh = rotCircle.CircleMesh();
  const float startRadius = mesh.innerRadius;
  Color current = startColor.WithAlpha(1.0f);
  while (std::fabs(targetRadius - mesh.innerRadius) >= 0.05f) {
    mesh.innerRadius = Lerp(startRadius, targetRadius, speed * Elapsed(startTime));
    // Fades out linearly with the distance travelled.
    current.a = 1.0f - (mesh.innerRadius - startRadius) / (targetRadius - startRadius);
    rotCircle.SetStdColor(current);
    co_await WaitNextFrame();
  }
  mesh.innerRadius = targetRadius;
  current.a = 0.0f;
  rotCircle.SetStdColor(current);
  if (!endAction) co_return;
  // Invisible and back at its starting radius, ready for the pool.
  mesh.innerRadius = startRadius;
  co_await WaitNextFrame();
  endAction();
}

}  // namespace ovl
