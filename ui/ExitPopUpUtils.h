#pragma once
// The exit prompt: the first time the player asks to leave, a dialog asks whether they would
// rate the game first, and a second one offers the store page; every later request quits at once.

#include "engine/Component.h"

namespace ovl {

class MainDialog;

class ExitPopUpUtils : public Behaviour {
 public:
  MainDialog* pauseDialogRate = nullptr;  // the first exit dialog, set in the layout
  MainDialog* rateDialog = nullptr;       // the second, with the store

  void ShowExitPopUps();
  void DismissShowRate();
  void ShowAndExitDismiss();
  void ExipApp();
  void ShowMarket();

  // The back key while one of the dialogs is open dismisses it; true when there was one.
  bool DismissOpenDialog();

 private:
  Routine ExitAfterAFrame();
};

}  // namespace ovl
