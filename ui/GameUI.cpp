#include "ui/GameUI.h"

#include <cmath>
#include <string>

#include "audio/AudioManager.h"
#include "data/DataManager.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/MathUtil.h"
#include "engine/Time.h"
#include "services/ServicesManager.h"
#include "services/ShareHandler.h"
#include "ui/RatePopUp.h"

namespace ovl {

namespace {
void SetActive(Component* c, bool value) {
  if (c != nullptr) c->Owner().SetActive(value);
}
void SetActive(GameObject* o, bool value) {
  if (o != nullptr) o->SetActive(value);
}
float Elapsed(double startTime) { return static_cast<float>(Time::Now() - startTime); }
void MenuMusic(bool show) {
  AudioManager* audio = AudioManager::Instance();
  if (audio == nullptr) return;
  if (show) {
    audio->PlayMenuMusic();  // does nothing while it already plays
  } else {
    audio->StopMenuMusic();
  }
}
}  // namespace

void GameUI::Awake() {
  Application::SetTargetFrameRate(60);
  Application::SetFullScreen(false);
}

void GameUI::Start() { CheckSounds(); }

// Every tween starts from a fixed value (0 showing, 1 hiding), never from what is on screen,
// and completes on the first step after its value came within 0.0005 of the target.
Routine GameUI::AnimateGUIAlpha(Graphic* imageComp, Graphic* textComp, bool enable, float animSpeed, float delay,
                                UiAction endAction) {
  if (delay > 0.0f) co_await WaitSeconds(delay);
  Graphic* graphic = imageComp != nullptr ? imageComp : textComp;
  if (graphic == nullptr) co_return;
  const float start = enable ? 0.0f : 1.0f;
  const float end = enable ? 1.0f : 0.0f;
  if (enable) graphic->Owner().SetActive(true);
  const float speed = animSpeed > 0.0f ? animSpeed : 2.0f;
  Color color = graphic->color;
  float alpha = start;
  const double startTime = Time::Now();
  while (std::fabs(end - alpha) >= 0.0005f) {
    alpha = Lerp(start, end, speed * Elapsed(startTime));
    color.a = alpha;
    graphic->color = color;
    co_await WaitNextFrame();
  }
  color.a = end;
  graphic->color = color;
  if (!enable) graphic->Owner().SetActive(false);
  if (endAction) endAction();
}

Routine GameUI::AnimateGUIAlpha(CanvasGroup& canvasGroup, bool enable) {
  const float start = enable ? 0.0f : 1.0f;
  const float end = enable ? 1.0f : 0.0f;
  if (enable) canvasGroup.Owner().SetActive(true);
  float alpha = start;
  const double startTime = Time::Now();
  while (std::fabs(end - alpha) >= 0.0005f) {
    alpha = Lerp(start, end, 2.0f * Elapsed(startTime));
    canvasGroup.alpha = alpha;
    co_await WaitNextFrame();
  }
  canvasGroup.alpha = end;
  if (!enable) canvasGroup.Owner().SetActive(false);
}

Routine GameUI::AnimateGUIScale(GameObject& element, bool enable, float delay, UiAction animationEndAction) {
  if (delay > 0.0f) co_await WaitSeconds(delay);
  const float start = enable ? 0.0f : 1.0f;
  const float end = enable ? 1.0f : 0.0f;
  const float z = element.LocalScale().z;
  if (enable) element.SetActive(true);
  float scale = start;
  const double startTime = Time::Now();
  while (std::fabs(end - scale) >= 0.0005f) {
    scale = Lerp(start, end, 5.0f * Elapsed(startTime));
    element.SetLocalScale({scale, scale, z});
    co_await WaitNextFrame();
  }
  element.SetLocalScale({end, end, z});
  if (!enable) element.SetActive(false);
  if (animationEndAction) animationEndAction();
}

void GameUI::ToggleMainMenu(bool show, bool animated) {
  MenuMusic(show);
  MainMenuElements& m = mainMenuElements;
  if (show == m.isShowing) return;
  m.isShowing = show;
  if (animated) {
    StartRoutine(AnimateGUIAlpha(nullptr, m.mainMenuTitle, show, 0.0f, 0.0f, nullptr));
    if (gameOverElements.menuButtons != nullptr) StartRoutine(AnimateGUIAlpha(*gameOverElements.menuButtons, show));
    StartRoutine(AnimateGUIAlpha(m.helpButton, nullptr, show, 0.0f, 0.0f, nullptr));
    if (m.likeButton != nullptr) StartRoutine(AnimateGUIAlpha(m.likeButton, nullptr, show, 0.0f, 0.0f, nullptr));
    if (m.playButton != nullptr) StartRoutine(AnimateGUIScale(m.playButton->Owner(), show, 0.0f, nullptr));
  } else {
    SetActive(m.mainMenuTitle, show);
    SetActive(gameOverElements.menuButtons, show);
    SetActive(m.helpButton, show);
    SetActive(m.likeButton, show);
    SetActive(m.playButton, show);
  }
  SetActive(m.startGameButton, show);
  if (show && ratePopUp != nullptr) ratePopUp->TryShow();
}

void GameUI::ToggleGameOver(bool show, bool animated) {
  MenuMusic(show);
  GameOverElements& g = gameOverElements;
  if (show == g.isShowing) return;
  if (show) {
    // Built when the panel opens, not while it shows.
    if (g.gameOverTopScore != nullptr) g.gameOverTopScore->SetText("BEST " + std::to_string(DataManager::Instance().TopScore()));
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayGameOver();
  }
  g.isShowing = show;
  if (animated) {
    StartRoutine(AnimateGUIAlpha(nullptr, mainMenuElements.mainMenuTitle, show, 0.0f, 0.0f, nullptr));
    StartRoutine(AnimateGUIAlpha(mainMenuElements.helpButton, nullptr, show, 0.0f, 0.0f, nullptr));
    StartRoutine(AnimateGUIAlpha(nullptr, g.restartText, show, 0.0f, 0.0f, nullptr));
    StartRoutine(AnimateGUIAlpha(nullptr, g.gameOverTopScore, show, 0.0f, 0.0f, nullptr));
    if (g.shareButton != nullptr) StartRoutine(AnimateGUIAlpha(g.shareButton, nullptr, show, 0.0f, 0.0f, nullptr));
    if (g.menuButtons != nullptr) StartRoutine(AnimateGUIAlpha(*g.menuButtons, show));
    SetActive(g.restartButton, show);
  } else {
    SetActive(g.restartButton, show);
    SetActive(mainMenuElements.mainMenuTitle, show);
    SetActive(g.restartText, show);
    SetActive(g.gameOverTopScore, show);
    SetActive(g.menuButtons, show);
    SetActive(g.shareButton, show);
  }
}

void GameUI::ToggleGameHud(bool show, bool animated, float delay, UiAction animationEndAction) {
  HudElements& h = hudElements;
  // Asking for the state it already has changes nothing, and the end action does not run.
  if (show == h.isShowing) return;
  h.isShowing = show;
  if (h.scoreText == nullptr) return;
  if (animated) {
    StartRoutine(AnimateGUIScale(h.scoreText->Owner(), show, delay, std::move(animationEndAction)));
  } else {
    SetActive(h.scoreText, show);
  }
}

void GameUI::ToggleContinue(bool show, bool animated, float delay) {
  ContinueElements& c = continueElements;
  if (show == c.isShowing) return;
  c.isShowing = show;
  if (animated) {
    if (c.continueButton != nullptr) StartRoutine(AnimateGUIScale(c.continueButton->Owner(), show, delay, nullptr));
    StartRoutine(AnimateGUIAlpha(nullptr, c.timerText, show, 0.0f, 0.0f, nullptr));
  } else {
    SetActive(c.timerText, show);
    SetActive(c.continueButton, show);
  }
  SetActive(c.continueLargeButton, show);
}

void GameUI::ToggleTutorial(bool show, bool animated, float delay, UiAction animationEndAction) {
  TutorialElements& t = tutorialElements;
  if (show == t.isShowing) return;
  t.isShowing = show;
  if (!animated) {
    SetActive(t.pressImage, show);
    return;
  }
  if (t.pressImage != nullptr) {
    StartRoutine(AnimateGUIScale(t.pressImage->Owner(), show, delay, std::move(animationEndAction)));
    // Clears a shrink left by the last automatic tap.
    t.pressImage->Owner().SetLocalScale({1, 1, 1});
  }
  StartRoutine(AnimateGUIAlpha(nullptr, t.helpText, show, 0.0f, 0.0f, nullptr));
  StartRoutine(AnimateGUIAlpha(nullptr, t.helpTitle, show, 0.0f, 0.0f, nullptr));
}

void GameUI::ShowTutorialStep(int step) {
  if (tutorialElements.pressImage == nullptr) return;
  GameObject& image = tutorialElements.pressImage->Owner();
  if (step == 1) image.SetLocalScale({0.6f, 0.6f, 1.0f});
  if (step == 0) image.SetLocalScale({1.0f, 1.0f, 1.0f});
}

bool GameUI::ShowTimer() {
  ToggleContinue(true, true, 0.2f);
  // The first digit is written before this returns.
  timerRoutine = StartRoutine(ContinueTimer());
  return true;
}

Routine GameUI::ContinueTimer() {
  int secs = 6;
  while (secs > 0) {
    secs -= 1;
    if (continueElements.timerText != nullptr) continueElements.timerText->SetText(std::to_string(secs));
    co_await WaitSeconds(TIMER_STEP_SECONDS);
  }
  if (AudioManager* audio = AudioManager::Instance()) audio->StopTimer();
  // HideTimer stops this very routine: it finishes this stretch and is never resumed.
  HideTimer();
  continueDecisionEvent.Invoke(false);
}

bool GameUI::TimerRunning() const { return Engine::Current().scene.Routines().IsRunning(timerRoutine); }

void GameUI::HideTimer() {
  ToggleContinue(false, true, 0.0f);
  if (timerRoutine) {
    StopRoutine(timerRoutine);
    timerRoutine = {};
  }
}

void GameUI::ContinueClicked() {
  // The continue button stays live for the 0.2 s of its hiding tween; a second press then would
  // pause the music that the continued round has just started again.
  if (!continueElements.isShowing) return;
  if (AudioManager* audio = AudioManager::Instance()) {
    audio->PauseGameMusic();
    audio->StopTimer();
  }
  HideTimer();
  continueDecisionEvent.Invoke(true);
}

void GameUI::UpdateCurrentScoreText() {
  if (hudElements.scoreText != nullptr) hudElements.scoreText->SetText(std::to_string(DataManager::Instance().CurrentScore()));
}

void GameUI::UpdateColorScheme(const Color& color) {
  if (hudElements.scoreText != nullptr) hudElements.scoreText->color = color;
}

void GameUI::CheckSounds() {
  if (soundImage == nullptr || soundSprites.size() < 2) return;
  soundImage->sprite = soundSprites[AudioManager::HasSound() ? 1 : 0];
}

void GameUI::ToggleSound() {
  AudioManager::SetSound(!AudioManager::HasSound());
  CheckSounds();
}

void GameUI::ShareScreenShot() {
  if (shareImageUtils != nullptr)
    shareImageUtils->ScreenshotEncodeAndShare(static_cast<float>(DataManager::Instance().CurrentScore()));
}

void GameUI::ShowLeaderboard() {
  if (ServicesManager* services = ServicesManager::Instance()) services->TryShowLeaderboard();
}

bool GameUI::HasRated() { return ratePopUp != nullptr && ratePopUp->HasRated(); }

void GameUI::CheckShowRate() {
  if (ratePopUp != nullptr) ratePopUp->TryShow();
}

}  // namespace ovl
