#pragma once
// An animated dialog with the dim background that every dialog shares, and the count of open
// dialogs that decides whether that background shows.

#include <cstdint>

#include "engine/Component.h"

namespace ovl {

class Animator;
class GameObject;

class MainDialog : public Behaviour {
 public:
  GameObject* dailogBG = nullptr;  // set in the layout
  Animator* anim = nullptr;        // the animator on the dialog's own object, found when it is created

  void Awake() override;

  virtual void ShowDialog();
  // Leaves the dialog's object on: its exit animation switches it off.
  virtual void DismissDialog();

  // On screen and not on its way out.
  bool IsOpen() const;

  // The count of the running game (a new run starts from 0, like the services do).
  static int DialogCount();

 private:
  // Open dialogs of this run (kept with its engine); not clamped, so a dismissal of a dialog
  // that is not open can take it below 0.
  static int& Count();
};

}  // namespace ovl
