/*
 * Runs the rate prompt from one stored number, which TryShow moves from 0 to 1 to 2, and from the
 * click handlers that Awake registers. Panels appear when their objects are activated and leave
 * through "hide" triggers; a null button or animator is skipped.
 */
#include "ui/RatePopUp.h"

#include "data/SettingsKeys.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Ui.h"
#include "platform/Deployment.h"
#include "ui/StorePackageIds.h"

namespace ovl {

namespace {
void Trigger(Animator* animator, const char* name) {
  if (animator != nullptr) animator->SetTrigger(name);
}
void Activate(Animator* animator) {
  if (animator != nullptr) animator->Owner().SetActive(true);
}
void OnClick(UiButton* button, std::function<void()> handler) {
  if (button != nullptr) button->onClick.push_back(std::move(handler));
}
bool Open(const Animator* animator) {
  return animator != nullptr && animator->Owner().ActiveInHierarchy() && !animator->Exiting();
}
}  // namespace

void RatePopUp::Awake() {
  OnClick(likeNo, [this] {
    Hide();
    Trigger(bgAnim, "hide");
  });
  // The background stays up here, because the rate question follows on top of it.
  OnClick(likeYes, [this] {
    Hide();
    Activate(rateAnim);
  });
  OnClick(rateYes, [this] {
    Trigger(bgAnim, "hide");
    Trigger(rateAnim, "hide");
    ShowMarket();
  });
  OnClick(rateNo, [this] {
    Trigger(bgAnim, "hide");
    Trigger(rateAnim, "hide");
  });
}

// True once the prompt has been shown, whatever the player answered.
bool RatePopUp::HasRated() { return PlayerPrefs::GetInt(settings::HAS_RATED, 0) == 2; }

bool RatePopUp::TryShow() {
  const int hasRated = PlayerPrefs::GetInt(settings::HAS_RATED, 0);
  if (hasRated == 1) {
    // Stored and saved before anything appears, so a prompt cut short by the game closing is not
    // shown again.
    PlayerPrefs::SetInt(settings::HAS_RATED, 2);
    PlayerPrefs::Save();
    Activate(bgAnim);
    Show();
    return true;
  }
  // The first opportunity only counts; it lasts through a later flush of the store.
  if (hasRated == 0) PlayerPrefs::SetInt(settings::HAS_RATED, 1);
  return false;
}

void RatePopUp::Show() { Activate(rateAnim); }

void RatePopUp::Hide() { Trigger(anim, "hide"); }

void RatePopUp::ShowMarket() { Application::OpenURL(StoreLink(Deployment::Get().rateStorePackageId)); }

bool RatePopUp::DismissOpen() {
  // The background stands for the whole prompt: once it is inactive or on its way out, nothing is
  // triggered and the key is not spent.
  if (!Open(bgAnim)) return false;
  // No to whichever question shows: everything of the prompt goes.
  Trigger(anim, "hide");
  Trigger(rateAnim, "hide");
  Trigger(bgAnim, "hide");
  return true;
}

}  // namespace ovl
