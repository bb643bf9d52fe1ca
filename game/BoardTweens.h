#pragma once
// The board's six tweens. Each remembers a start value and a start time, moves linearly with
// parameter speed * (now - start), clamped to 0..1, and ends as soon as its value is close
// enough to the target, then writes the exact target. Speed s lasts 1/s seconds of game time.
// They are routines: the owner starts them, and stopping the owner's routines stops them all
// (a stopped tween writes nothing more and never runs its completion action).

#include <functional>

#include "engine/Color.h"
#include "engine/Routine.h"

namespace ovl {

class RotatingCircle;
class MovingCircle;
class BuildCircleMesh;

using TweenAction = std::function<void()>;

Routine AnimateCircleScale(RotatingCircle& rotCircle, float targetScale, float speed, TweenAction endAction);
Routine AnimateCircleAlpha(RotatingCircle& rotCircle, float speed);
Routine AnimateCircleColor(RotatingCircle& rotCircle, float speed, Color endColor);
Routine AnimateArcColor(MovingCircle& rotCircle, float speed, Color endColor);
// clearAtEnd, when given, is cleared when the angle arrives (the board's isAnimationRunning).
Routine AnimateArcAngle(BuildCircleMesh& circleMesh, float targetAngle, float speed, bool* clearAtEnd);
Routine AnimateArcRadius(MovingCircle& rotCircle, Color startColor, float targetRadius, float speed,
                         TweenAction endAction);

}  // namespace ovl
