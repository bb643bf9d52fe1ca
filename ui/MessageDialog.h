#pragma once
// A simpler animated dialog: a panel and its background, shown together and hidden together.

#include "engine/Component.h"

namespace ovl {

class Animator;

class MessageDialog : public Behaviour {
 public:
  Animator* anim = nullptr;    // the dialog panel's, set in the layout
  Animator* bgAnim = nullptr;  // its background's

  void Show();
  void Hide();
};

}  // namespace ovl
