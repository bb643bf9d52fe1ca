/*
 * Keeps one count of open dialogs per engine run and leaves the shared background up until a
 * dismissal brings that count to zero or below.
 */
#include "ui/MainDialog.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/ui/Animator.h"

namespace ovl {

namespace {
struct OpenDialogs {
  int _DIALOG_COUNT = 0;
};
}  // namespace

int& MainDialog::Count() { return Engine::Current().RunState<OpenDialogs>()._DIALOG_COUNT; }

int MainDialog::DialogCount() { return Count(); }

void MainDialog::Awake() {
  anim = Owner().GetComponent<Animator>();
}

void MainDialog::ShowDialog() {
  Count() += 1;
  if (dailogBG != nullptr) dailogBG->SetActive(true);
  Owner().SetActive(true);
}

void MainDialog::DismissDialog() {
  Count() -= 1;
  // With two dialogs open, the first dismissal leaves 1 and the background stays; the second
  // leaves 0 and hides it.
  if (Count() <= 0 && dailogBG != nullptr) dailogBG->SetActive(false);
  if (anim != nullptr) anim->SetTrigger("exit");
}

bool MainDialog::IsOpen() const {
  return Owner().ActiveInHierarchy() && (anim == nullptr || !anim->Exiting());
}

}  // namespace ovl
