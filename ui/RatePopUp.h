#pragma once
// The rate prompt: a dim background with two question panels, "do you like the game?" and
// "rate it?", each with a yes and a no. It opens at most once per installation, at its second
// opportunity (the main menu opening, or an ended round from the fifth of a launch on).
//
// Settings key "has_rated": 0 no opportunity yet, 1 one has passed, 2 the prompt has been shown.

#include "engine/Component.h"

namespace ovl {

class Animator;
class UiButton;

class RatePopUp : public Behaviour {
 public:
  // Set in the layout, before the prompt's object is created.
  UiButton* likeNo = nullptr;
  UiButton* likeYes = nullptr;
  UiButton* rateNo = nullptr;
  UiButton* rateYes = nullptr;
  Animator* anim = nullptr;      // the like panel's
  Animator* bgAnim = nullptr;    // the background's
  Animator* rateAnim = nullptr;  // the rate panel's

  void Awake() override;  // the four click handlers

  bool HasRated();
  bool TryShow();
  void Show();
  void Hide();
  void ShowMarket();

  // The back key while the prompt is open answers no to what it asks; true when it was open.
  bool DismissOpen();
};

}  // namespace ovl
