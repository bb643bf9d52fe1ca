#pragma once
// Keeps a full-screen tap area from taking the tap that came a moment too late: for `seconds`
// after its object appears, a finger's press passes it by. Presses aimed at it by name (a
// script's press line) still reach it, and every other control acts at any moment.

#include "engine/Component.h"

namespace ovl {

class UiButton;

class PressGuard : public Behaviour {
 public:
  static constexpr float SECONDS = 0.5f;
  float seconds = SECONDS;
  void OnEnable() override;
  // Whether a finger's press would reach the button now.
  bool Open() const;

 private:
  UiButton* Button() const;
};

}  // namespace ovl
