/*
 * Each enable moves the button's takesPressesFrom to the current time plus the delay, so
 * reappearing starts the wait anew.
 */
#include "ui/PressGuard.h"

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/ui/Ui.h"

namespace ovl {

UiButton* PressGuard::Button() const { return Owner().GetComponent<UiButton>(); }

void PressGuard::OnEnable() {
  if (UiButton* button = Button()) button->takesPressesFrom = Time::Now() + seconds;
}

bool PressGuard::Open() const {
  const UiButton* button = Button();
  // No button means nothing to hold back; enabled at 10.0 with 0.5 seconds, it opens at exactly
  // 10.5.
  return button == nullptr || Time::Now() >= button->takesPressesFrom;
}

}  // namespace ovl
