#include "ui/MainDialog.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/ui/Animator.h"

namespace ovl {

void MainDialog::SyncWithRun() {
  const std::uint64_t run = Engine::Current().Generation();
  if (countRun == run) return;
  countRun = run;
  _DIALOG_COUNT = 0;
}

int MainDialog::DialogCount() {
  SyncWithRun();
  return _DIALOG_COUNT;
}

void MainDialog::Awake() {
  SyncWithRun();
  anim = Owner().GetComponent<Animator>();
}

void MainDialog::ShowDialog() {
  SyncWithRun();
  _DIALOG_COUNT += 1;
  if (dailogBG != nullptr) dailogBG->SetActive(true);
  Owner().SetActive(true);
}

void MainDialog::DismissDialog() {
  SyncWithRun();
  _DIALOG_COUNT -= 1;
  if (_DIALOG_COUNT <= 0 && dailogBG != nullptr) dailogBG->SetActive(false);
  if (anim != nullptr) anim->SetTrigger("exit");
}

bool MainDialog::IsOpen() const {
  return Owner().ActiveInHierarchy() && (anim == nullptr || !anim->Exiting());
}

}  // namespace ovl
