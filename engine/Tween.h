#pragma once
// The one tween routine behind every animation of the game: the board's rings, arcs and pieces,
// the screens' fades and pops, and the animators of the dialogs.
//
// A tween is described by a small value type with these steps, which the routine calls in order:
//
//   void Begin();          once, when the tween begins; now is its start time (remember the
//                          start values here)
//   bool Arrived();        before every step: is the value close enough to the target?
//   void Step(float t);    when not: write the value for t = speed * (now - start), clamped to
//                          0..1; the routine then waits for the next frame and asks again
//   void Finish();         when arrived: write the exact target
//   void Done();           optional: the completion, after timing.tailFrames more frames
//
// Because Arrived() is asked first, a tween ends on the first step at which its value is already
// close enough: normally one frame after t reached 1, and inside the starting call when the value
// starts at its target. Like every routine, the first stretch runs inside the call that starts
// it, and stopping the owner's routines stops the tween where it is: it writes nothing more and
// never reaches Finish() or Done().
//
//   struct Fade { UiImage* image; float alpha = 0; void Begin() {...} ... };
//   StartRoutine(RunTween(Fade{&image}, {.speed = 2.0f}));

#include <concepts>

#include "engine/MathUtil.h"
#include "engine/Routine.h"
#include "engine/Time.h"

namespace ovl {

struct TweenTiming {
  float speed = 1.0f;    // the tween lasts 1 / speed seconds of game time
  float delay = 0.0f;    // seconds of game time waited before it begins, when positive
  int leadFrames = 0;    // frames waited before it begins, after the delay
  int tailFrames = 0;    // frames waited between Finish() and Done()
};

template <typename D>
concept TweenDescription = requires(D d, float t) {
  d.Begin();
  { d.Arrived() } -> std::convertible_to<bool>;
  d.Step(t);
  d.Finish();
};

// The interpolation parameter of a tween that began at startTime.
inline float TweenParameter(float speed, double startTime) {
  return Clamp01(speed * static_cast<float>(Time::Now() - startTime));
}

template <TweenDescription D>
Routine RunTween(D tween, TweenTiming timing) {
  if (timing.delay > 0.0f) co_await WaitSeconds(timing.delay);
  for (int i = 0; i < timing.leadFrames; ++i) co_await WaitNextFrame();
  tween.Begin();
  const double startTime = Time::Now();
  while (!tween.Arrived()) {
    tween.Step(TweenParameter(timing.speed, startTime));
    co_await WaitNextFrame();
  }
  tween.Finish();
  for (int i = 0; i < timing.tailFrames; ++i) co_await WaitNextFrame();
  if constexpr (requires { tween.Done(); }) tween.Done();
}

}  // namespace ovl
