#include "ui/ButtonListeners.h"

#include "audio/AudioManager.h"
#include "engine/GameObject.h"
#include "engine/ui/Ui.h"

namespace ovl {

namespace {
void Listen(Component& listener, std::function<void()> down, std::function<void()> up) {
  if (auto* button = listener.Owner().GetComponent<UiButton>()) {
    button->onPointerDown.push_back(std::move(down));
    button->onPointerUp.push_back(std::move(up));
  }
}
}  // namespace

void MenuButtonListener::Awake() {
  Listen(*this, [this] { OnPointerDown(); }, [this] { OnPointerUp(); });
}

void MenuButtonListener::OnPointerDown() {
  if (AudioManager* audio = AudioManager::Instance()) audio->PlayButtonClick();
}

void RestartButtonListener::Awake() {
  Listen(*this, [this] { OnPointerDown(); }, [this] { OnPointerUp(); });
}

void RestartButtonListener::OnPointerDown() {
  if (AudioManager* audio = AudioManager::Instance()) audio->PlayButtonClick();
  // The listeners are wired with the layout, never while one runs: no copy of the list a press.
  for (std::size_t i = 0; i < pointerDownEvent.size(); ++i) pointerDownEvent[i]();
}

}  // namespace ovl
