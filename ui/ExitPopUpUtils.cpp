/*
 * Takes a request to leave through two dialogs: ShowExitPopUps opens the first, DismissShowRate
 * swaps it for the second, and from either the game can quit directly or, through ShowMarket, one
 * frame after the store link is opened. The rate flag in DataManager decides at the start whether
 * the dialogs appear at all.
 */
#include "ui/ExitPopUpUtils.h"

#include "data/DataManager.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "ui/MainDialog.h"
#include "platform/Deployment.h"
#include "ui/StorePackageIds.h"

namespace ovl {

namespace {
bool ActiveInHierarchy(const MainDialog* dialog) { return dialog != nullptr && dialog->Owner().ActiveInHierarchy(); }
}  // namespace

void ExitPopUpUtils::ShowExitPopUps() {
  // Offered once per installation, whatever the player chooses in the dialogs.
  if (DataManager::HasRateFlag()) {
    Application::Quit();
    return;
  }
  // Set before the dialog opens, so closing it with the back key still uses up the one offer.
  DataManager::SetRateFlag(true);
  if (pauseDialogRate != nullptr) pauseDialogRate->ShowDialog();
}

void ExitPopUpUtils::DismissShowRate() {
  if (pauseDialogRate != nullptr) pauseDialogRate->DismissDialog();
  if (rateDialog != nullptr) rateDialog->ShowDialog();
}

void ExitPopUpUtils::ShowAndExitDismiss() {
  if (ActiveInHierarchy(pauseDialogRate)) pauseDialogRate->DismissDialog();
  if (ActiveInHierarchy(rateDialog)) rateDialog->DismissDialog();
  Application::Quit();
}

void ExitPopUpUtils::ExipApp() { Application::Quit(); }

void ExitPopUpUtils::ShowMarket() {
  if (ActiveInHierarchy(rateDialog)) rateDialog->DismissDialog();
  Application::OpenURL(StoreLink(Deployment::Get().exitStorePackageId));
  StartRoutine(ExitAfterAFrame());
}

// The store gets the frame in which it was asked to open before the game goes.
Routine ExitPopUpUtils::ExitAfterAFrame() {
  co_await WaitNextFrame();
  Application::Quit();
}

bool ExitPopUpUtils::DismissOpenDialog() {
  bool dismissed = false;
  // The loop does not stop at the first hit: if both are open, one call closes both.
  for (MainDialog* dialog : {pauseDialogRate, rateDialog}) {
    if (dialog == nullptr || !dialog->IsOpen()) continue;
    dialog->DismissDialog();
    dismissed = true;
  }
  return dismissed;
}

}  // namespace ovl
