#include "engine/ui/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/MathUtil.h"
#include "engine/Tween.h"
#include "engine/ui/Ui.h"

namespace ovl {

// One motion: the tween's parameter moves alpha and scale together from their start to their end.
struct Animator::Motion {
  Animator& animator;
  AnimatorMotion motion;
  bool exiting;
  float progress = 0.0f;

  void Begin() {
    progress = 0.0f;
    animator.Apply(motion, 0.0f);
  }
  bool Arrived() const { return std::fabs(1.0f - progress) < 0.0005f; }
  void Step(float t) {
    progress = t;
    animator.Apply(motion, t);
  }
  void Finish() { animator.Apply(motion, 1.0f); }
  void Done() { animator.Ended(exiting); }
};

void Animator::Awake() {
  if (group == nullptr) group = Owner().GetComponent<CanvasGroup>();
}

void Animator::OnEnable() { Play(entry, false); }

void Animator::OnDisable() {
  StopAllRoutines();
  playing = {};
  state = State::Idle;
}

void Animator::SetTrigger(std::string_view name) {
  if (!Owner().ActiveInHierarchy()) return;
  if (name == "hide" || name == "exit") {
    if (state != State::Exiting) Play(exit, true);
  } else if (name == "show") {
    Play(entry, false);
  }
}

void Animator::Play(const AnimatorMotion& motion, bool exiting) {
  if (playing) StopRoutine(playing);
  playing = {};
  state = exiting ? State::Exiting : State::Entering;
  // A panel on its way out takes no more taps.
  if (group != nullptr) group->interactable = !exiting;
  const float speed = motion.seconds > 0.0f ? 1.0f / motion.seconds : 1.0e6f;
  const RoutineHandle started = StartRoutine(RunTween(Motion{*this, motion, exiting}, {.speed = speed}));
  // A motion that ended inside the starting call has already reported its end.
  if (state != State::Idle) playing = started;
}

void Animator::Apply(const AnimatorMotion& motion, float t) {
  if (group != nullptr) {
    const float hold = std::clamp(motion.alphaHold, 0.0f, 1.0f);
    const float a = hold < 1.0f ? (t - hold) / (1.0f - hold) : (t >= 1.0f ? 1.0f : 0.0f);
    group->alpha = Lerp(motion.alphaFrom, motion.alphaTo, a);
  }
  const float s = Lerp(motion.scaleFrom, motion.scaleTo, t);
  Owner().SetLocalScale({s, s, Owner().LocalScale().z});
}

void Animator::Ended(bool exiting) {
  state = State::Idle;
  playing = {};
  if (!exiting) return;
  // A listener usually switches this object off, which stops this very routine: it finishes
  // this stretch and is never resumed.
  const auto events = exitEvents;
  for (const auto& e : events) e();
}

}  // namespace ovl
