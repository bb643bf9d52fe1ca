#pragma once
// Animators with named triggers: the short entry and exit motions of panels and dialogs.
//
// Each time its object becomes active the animator plays its entry (a fade and a slight
// scale up); the triggers "hide" and "exit" play its exit (a fade and a slight scale down) and,
// when that has run, raise its exit events, where the layout hangs whatever switches the
// object off. "show" plays the entry again. Both motions run on the game's tween routine, in
// game time, owned by the animator; switching the object off drops whatever was playing.

#include <functional>
#include <string_view>
#include <vector>

#include "engine/Component.h"

namespace ovl {

class CanvasGroup;

struct AnimatorMotion {
  float seconds = 0.2f;
  float alphaFrom = 0.0f;
  float alphaTo = 1.0f;
  float scaleFrom = 0.9f;
  float scaleTo = 1.0f;
  // The part of the motion the alpha holds before it moves, 0..1: a card that keeps covering
  // what lies behind it while its background fades.
  float alphaHold = 0.0f;
};

class Animator : public Behaviour {
 public:
  enum class State { Idle, Entering, Exiting };

  AnimatorMotion entry{0.2f, 0.0f, 1.0f, 0.9f, 1.0f};
  AnimatorMotion exit{0.22f, 1.0f, 0.0f, 1.0f, 0.92f};
  // What the fades move: the panel's group alpha. The one on this object when left empty; with
  // none at all the motions only scale.
  CanvasGroup* group = nullptr;
  // Raised once at the end of each exit (the animation event of the exit's last frame).
  std::vector<std::function<void()>> exitEvents;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  // "hide" and "exit" play the exit, "show" the entry; other names, and any trigger while the
  // object is inactive, do nothing. An exit already under way is not started again.
  void SetTrigger(std::string_view name);
  State CurrentState() const { return state; }
  bool Exiting() const { return state == State::Exiting; }

 private:
  struct Motion;
  void Play(const AnimatorMotion& motion, bool exiting);
  void Apply(const AnimatorMotion& motion, float t);
  void Ended(bool exiting);

  State state = State::Idle;
  RoutineHandle playing;
};

}  // namespace ovl
