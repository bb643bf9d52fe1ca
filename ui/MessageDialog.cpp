/*
 * Shows the panel and its background by activating their objects, but hides them only by setting
 * "hide" triggers; a null animator is skipped.
 */
#include "ui/MessageDialog.h"

#include "engine/GameObject.h"
#include "engine/ui/Animator.h"

namespace ovl {

void MessageDialog::Show() {
  if (anim != nullptr) anim->Owner().SetActive(true);
  if (bgAnim != nullptr) bgAnim->Owner().SetActive(true);
}

void MessageDialog::Hide() {
  if (anim != nullptr) anim->SetTrigger("hide");
  if (bgAnim != nullptr) bgAnim->SetTrigger("hide");
}

}  // namespace ovl
