#include "ui/GameUI.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "audio/AudioManager.h"
#include "data/DataManager.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/MathUtil.h"
#include "engine/Time.h"
#include "engine/Tween.h"
#include "services/ServicesManager.h"
#include "services/ShareHandler.h"
#include "ui/ExitPopUpUtils.h"
#include "ui/RatePopUp.h"

namespace ovl {

namespace {
void SetActive(Component* c, bool value) {
  if (c != nullptr) c->Owner().SetActive(value);
}
void SetActive(GameObject* o, bool value) {
  if (o != nullptr) o->SetActive(value);
}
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

void GameUI::Start() {
  bestBeforeRound = DataManager::Instance().TopScore();
  CheckSounds();
}

namespace {

// Every tween starts from a fixed value (0 showing, 1 hiding), never from what is on screen,
// and completes on the first step after its value came within 0.0005 of the target. Showing
// makes the element active as the tween begins, hiding makes it inactive at the end. Each kind
// says how it writes its value (Write); stepping and finishing are the same for all.
template <typename Kind>
struct GuiTween {
  GameObject& element;
  bool enable;
  UiAction endAction;
  float value = 0.0f;

  float From() const { return enable ? 0.0f : 1.0f; }
  float To() const { return enable ? 1.0f : 0.0f; }
  void Begin() {
    if (enable) element.SetActive(true);
    value = From();
  }
  bool Arrived() const { return std::fabs(To() - value) < 0.0005f; }
  void Step(float t) { static_cast<Kind&>(*this).Write(Lerp(From(), To(), t)); }
  void Finish() {
    static_cast<Kind&>(*this).Write(To());
    End();
  }
  void End() {
    if (!enable) element.SetActive(false);
    if (endAction) endAction();
  }
};

// The alpha of an image or a text, in the colour it had when the tween began.
struct GraphicAlpha : GuiTween<GraphicAlpha> {
  Graphic& graphic;
  Color color{};
  GraphicAlpha(Graphic& g, bool show, UiAction action)
      : GuiTween<GraphicAlpha>{g.Owner(), show, std::move(action)}, graphic(g) {}
  void Begin() {
    GuiTween<GraphicAlpha>::Begin();
    color = graphic.color;
  }
  void Write(float alpha) {
    value = alpha;
    color.a = alpha;
    graphic.color = color;
  }
};

struct GroupAlpha : GuiTween<GroupAlpha> {
  CanvasGroup& group;
  GroupAlpha(CanvasGroup& g, bool show) : GuiTween<GroupAlpha>{g.Owner(), show, nullptr}, group(g) {}
  void Write(float alpha) {
    value = alpha;
    group.alpha = alpha;
  }
};

// A uniform x and y scale; z keeps the value it had when the tween began.
struct ElementScale : GuiTween<ElementScale> {
  float z = 1.0f;
  ElementScale(GameObject& o, bool show, UiAction action) : GuiTween<ElementScale>{o, show, std::move(action)} {}
  void Begin() {
    z = element.LocalScale().z;
    GuiTween<ElementScale>::Begin();
  }
  void Write(float s) {
    value = s;
    element.SetLocalScale({s, s, z});
  }
};

}  // namespace

Routine GameUI::AnimateGUIAlpha(Graphic* graphic, bool enable, GuiTweenTiming timing) {
  if (graphic == nullptr) return {};
  const float speed = timing.speed > 0.0f ? timing.speed : 2.0f;
  return RunTween(GraphicAlpha(*graphic, enable, std::move(timing.endAction)), {.speed = speed, .delay = timing.delay});
}

Routine GameUI::AnimateGUIAlpha(CanvasGroup& canvasGroup, bool enable) {
  return RunTween(GroupAlpha(canvasGroup, enable), {.speed = 2.0f});
}

Routine GameUI::AnimateGUIScale(GameObject& element, bool enable, GuiTweenTiming timing) {
  const float speed = timing.speed > 0.0f ? timing.speed : 5.0f;
  return RunTween(ElementScale(element, enable, std::move(timing.endAction)), {.speed = speed, .delay = timing.delay});
}

void GameUI::ToggleMainMenu(bool show, const ScreenToggle& how) {
  MenuMusic(show);
  MainMenuElements& m = mainMenuElements;
  if (show == m.isShowing) return;
  m.isShowing = show;
  // The best score shows under the title once there is one.
  const int best = DataManager::Instance().TopScore();
  if (m.mainMenuBest != nullptr) m.mainMenuBest->SetText("BEST " + std::to_string(best));
  if (how.animated) {
    StartRoutine(AnimateGUIAlpha(m.mainMenuTitle, show));
    if (gameOverElements.menuButtons != nullptr) StartRoutine(AnimateGUIAlpha(*gameOverElements.menuButtons, show));
    StartRoutine(AnimateGUIAlpha(m.helpButton, show));
    if (m.likeButton != nullptr) StartRoutine(AnimateGUIAlpha(m.likeButton, show));
    if (m.playButton != nullptr) StartRoutine(AnimateGUIScale(m.playButton->Owner(), show));
    if (m.exitButton != nullptr) StartRoutine(AnimateGUIAlpha(m.exitButton, show));
    if (m.mainMenuBest != nullptr && (!show || best > 0))
      StartRoutine(AnimateGUIAlpha(m.mainMenuBest, show));
  } else {
    SetActive(m.mainMenuTitle, show);
    SetActive(gameOverElements.menuButtons, show);
    SetActive(m.helpButton, show);
    SetActive(m.likeButton, show);
    SetActive(m.playButton, show);
    SetActive(m.exitButton, show);
    SetActive(m.mainMenuBest, show && best > 0);
  }
  SetActive(m.startGameButton, show);
  if (show && ratePopUp != nullptr) ratePopUp->TryShow();
}

void GameUI::ToggleGameOver(bool show, const ScreenToggle& how) {
  MenuMusic(show);
  GameOverElements& g = gameOverElements;
  if (show == g.isShowing) return;
  if (show) {
    // Built when the panel opens, not while it shows.
    if (g.gameOverTopScore != nullptr) g.gameOverTopScore->SetText("BEST " + std::to_string(DataManager::Instance().TopScore()));
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayGameOver();
    const DataManager& data = DataManager::Instance();
    roundSetNewBest = data.CurrentScore() > bestBeforeRound && data.CurrentScore() >= data.TopScore();
  }
  g.isShowing = show;
  // The badge's delayed entry and the count belong to this showing of the screen: a restart
  // inside the delay must not let them fire into the next round.
  for (RoutineHandle* routine : {&badgeRoutine, &countRoutine}) {
    if (*routine) StopRoutine(*routine);
    *routine = {};
  }
  const bool caption = show && !roundSetNewBest;
  if (g.heroScore != nullptr && show) countRoutine = StartRoutine(CountUp(DataManager::Instance().CurrentScore()));
  if (how.animated) {
    StartRoutine(AnimateGUIAlpha(mainMenuElements.mainMenuTitle, show));
    StartRoutine(AnimateGUIAlpha(mainMenuElements.helpButton, show));
    StartRoutine(AnimateGUIAlpha(g.restartText, show));
    StartRoutine(AnimateGUIAlpha(g.gameOverTopScore, show));
    if (g.shareButton != nullptr) StartRoutine(AnimateGUIAlpha(g.shareButton, show));
    if (g.menuButtons != nullptr) StartRoutine(AnimateGUIAlpha(*g.menuButtons, show));
    if (g.heroScore != nullptr) StartRoutine(AnimateGUIAlpha(g.heroScore, show));
    // Shown or hidden as the screen is; a hidden caption is not faded again.
    if (g.scoreLabel != nullptr && (caption || (!show && g.scoreLabel->Owner().ActiveSelf())))
      StartRoutine(AnimateGUIAlpha(g.scoreLabel, show));
    if (g.newBestBadge != nullptr) {
      if (show && roundSetNewBest) {
        badgeRoutine = StartRoutine(BadgeMoment());
      } else if (!show && g.newBestBadge->Owner().ActiveSelf()) {
        StartRoutine(AnimateGUIAlpha(g.newBestBadge, false));
      }
    }
    SetActive(g.restartButton, show);
  } else {
    SetActive(g.restartButton, show);
    SetActive(mainMenuElements.mainMenuTitle, show);
    SetActive(g.restartText, show);
    SetActive(g.gameOverTopScore, show);
    SetActive(g.menuButtons, show);
    SetActive(g.shareButton, show);
    SetActive(g.heroScore, show);
    SetActive(g.scoreLabel, caption);
    if (g.newBestBadge != nullptr) {
      g.newBestBadge->color.a = 1.0f;
      g.newBestBadge->Owner().SetLocalScale({1.0f, 1.0f, 1.0f});
    }
    SetActive(g.newBestBadge, show && roundSetNewBest);
  }
}

// The new best's moment: after a short wait the badge pops in past its size and settles, its
// sound plays and the scene is told (the board sends out a burst).
Routine GameUI::BadgeMoment() {
  UiImage* badge = gameOverElements.newBestBadge;
  if (badge == nullptr) co_return;
  co_await WaitSeconds(BADGE_DELAY);
  GameObject& o = badge->Owner();
  badge->color.a = 1.0f;  // a fade that hid it last time left it clear
  o.SetLocalScale({0.0f, 0.0f, 1.0f});
  o.SetActive(true);
  if (AudioManager* audio = AudioManager::Instance()) audio->PlayNewBest();
  const auto listeners = newBestListeners;
  for (const auto& l : listeners) l();
  const double start = Time::Now();
  for (;;) {
    const float k = std::clamp(static_cast<float>((Time::Now() - start) / BADGE_SECONDS), 0.0f, 1.0f);
    // An ease that overshoots to about 1.1 and comes back to 1.
    const float c = 1.70158f * 1.3f;
    const float u = k - 1.0f;
    const float s = 1.0f + (c + 1.0f) * u * u * u + c * u * u;
    o.SetLocalScale({s, s, 1.0f});
    if (k >= 1.0f) break;
    co_await WaitNextFrame();
  }
  o.SetLocalScale({1.0f, 1.0f, 1.0f});
}

// The hero's number counts up from 0 to the round's score, quickly and slowing at the end.
Routine GameUI::CountUp(int target) {
  UiText* text = gameOverElements.heroScore;
  if (text == nullptr) co_return;
  const float seconds = std::min(COUNT_MAX_SECONDS, COUNT_SECONDS_PER_POINT * static_cast<float>(target));
  const double start = Time::Now();
  for (;;) {
    const float k = seconds > 0.0f ? std::clamp(static_cast<float>((Time::Now() - start) / seconds), 0.0f, 1.0f) : 1.0f;
    const float eased = 1.0f - (1.0f - k) * (1.0f - k);
    text->SetText(std::to_string(static_cast<int>(std::lround(eased * static_cast<float>(target)))));
    if (k >= 1.0f) co_return;
    co_await WaitNextFrame();
  }
}

void GameUI::ToggleGameHud(bool show, const ScreenToggle& how) {
  HudElements& h = hudElements;
  // Asking for the state it already has changes nothing, and the end action does not run.
  if (show == h.isShowing) return;
  h.isShowing = show;
  if (h.scoreText == nullptr) return;
  if (how.animated) {
    StartRoutine(AnimateGUIScale(h.scoreText->Owner(), show, {.delay = how.delay, .endAction = how.endAction}));
  } else {
    SetActive(h.scoreText, show);
  }
}

void GameUI::ToggleContinue(bool show, const ScreenToggle& how) {
  ContinueElements& c = continueElements;
  if (show == c.isShowing) return;
  c.isShowing = show;
  if (how.animated) {
    if (c.continueButton != nullptr)
      StartRoutine(AnimateGUIScale(c.continueButton->Owner(), show, {.delay = how.delay, .endAction = how.endAction}));
    StartRoutine(AnimateGUIAlpha(c.timerText, show));
    for (UiText* text : {c.continueTitle, c.continueScore}) {
      if (text != nullptr) StartRoutine(AnimateGUIAlpha(text, show));
    }
    if (c.continueRing != nullptr) StartRoutine(AnimateGUIAlpha(c.continueRing, show));
    // The way to say no leaves as fast as CONTINUE shrinks, so neither outstays the other.
    if (c.continueNoButton != nullptr)
      StartRoutine(AnimateGUIAlpha(c.continueNoButton, show, {.speed = show ? 2.0f : 5.0f}));
  } else {
    SetActive(c.timerText, show);
    SetActive(c.continueButton, show);
    SetActive(c.continueTitle, show);
    SetActive(c.continueScore, show);
    SetActive(c.continueRing, show);
    SetActive(c.continueNoButton, show);
  }
  if (show && c.continueScore != nullptr)
    c.continueScore->SetText("SCORE " + std::to_string(DataManager::Instance().CurrentScore()));
  SetActive(c.continueLargeButton, show);
}

void GameUI::ToggleTutorial(bool show, const ScreenToggle& how) {
  TutorialElements& t = tutorialElements;
  if (show == t.isShowing) return;
  t.isShowing = show;
  if (!how.animated) {
    SetActive(t.pressImage, show);
    return;
  }
  if (t.pressImage != nullptr) {
    StartRoutine(AnimateGUIScale(t.pressImage->Owner(), show, {.delay = how.delay, .endAction = how.endAction}));
    // Clears a shrink left by the last automatic tap.
    t.pressImage->Owner().SetLocalScale({1, 1, 1});
  }
  StartRoutine(AnimateGUIAlpha(t.helpText, show));
  StartRoutine(AnimateGUIAlpha(t.helpTitle, show));
}

void GameUI::ShowTutorialStep(int step) {
  if (tutorialElements.pressImage == nullptr) return;
  GameObject& image = tutorialElements.pressImage->Owner();
  if (step == 1) image.SetLocalScale({0.6f, 0.6f, 1.0f});
  if (step == 0) image.SetLocalScale({1.0f, 1.0f, 1.0f});
  const auto listeners = tutorialStepListeners;
  for (const auto& l : listeners) l(step);
}

bool GameUI::ShowTimer() {
  ToggleContinue(true, {.animated = true, .delay = 0.2f});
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
  ToggleContinue(false, {.animated = true});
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
  // The best score cannot change while a round plays: it is raised only as a round ends.
  bestBeforeRound = DataManager::Instance().TopScore();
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

void GameUI::BackFromMenus() {
  if (ratePopUp != nullptr && ratePopUp->DismissOpen()) return;
  if (exitPopUps != nullptr && exitPopUps->DismissOpenDialog()) return;
  Application::Quit();
}

}  // namespace ovl
