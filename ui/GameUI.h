#pragma once
// Shows and hides every screen: the main menu, the HUD with the score, the game-over panel,
// the continue countdown and the tutorial overlay. Each screen has its own toggle that either
// switches its elements at once or animates them with one of three small tweens (alpha of an
// image or text, group alpha of a panel, uniform scale of an element).

#include <functional>
#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/ui/Ui.h"

namespace ovl {

class ExitPopUpUtils;
class RatePopUp;
class ShareHandler;

using UiAction = std::function<void()>;

// The continue decision: true continues the round, false ends it.
struct ContinueDecisionEvent {
  std::vector<std::function<void(bool)>> listeners;
  void AddListener(std::function<void(bool)> listener) { listeners.push_back(std::move(listener)); }
  void Invoke(bool value) const {
    const auto copy = listeners;
    for (const auto& l : copy) l(value);
  }
};

// How a toggle switches its screen: at once (the default) or animated. An animated HUD, continue
// countdown or tutorial waits `delay` seconds of game time before its scale tween begins, and
// calls `endAction` when that tween has ended (never when the toggle changes nothing, nor when it
// switches at once). The main menu and the game-over screen read `animated` alone.
//
//   ui.ToggleGameHud(true, {.animated = true, .delay = 0.2f});
struct ScreenToggle {
  bool animated = false;
  float delay = 0.0f;
  UiAction endAction = nullptr;
};

// How one element's tween runs: a speed of 0 takes the tween's own (2 for a fade, 0.5 s; 5 for a
// scale, 0.2 s), a positive delay waits that long before it begins, and endAction runs once it has
// ended.
struct GuiTweenTiming {
  float speed = 0.0f;
  float delay = 0.0f;
  UiAction endAction = nullptr;
};

struct MainMenuElements {
  bool isShowing = false;
  UiText* mainMenuTitle = nullptr;
  UiImage* playButton = nullptr;
  UiImage* helpButton = nullptr;
  GameObject* startGameButton = nullptr;
  UiImage* likeButton = nullptr;  // the social page; on the menu only
  UiImage* exitButton = nullptr;  // asks to leave; on the main menu only
  UiText* mainMenuBest = nullptr;  // "BEST 12" under the title, once there is a best score
};

struct HudElements {
  bool isShowing = false;
  UiText* scoreText = nullptr;
};

struct GameOverElements {
  bool isShowing = false;
  UiText* gameOverTopScore = nullptr;
  UiText* restartText = nullptr;
  CanvasGroup* menuButtons = nullptr;
  UiImage* shareButton = nullptr;
  GameObject* restartButton = nullptr;
  UiText* scoreLabel = nullptr;        // "SCORE" over the round's number (not on a new best)
  UiImage* newBestBadge = nullptr;     // in the caption's place when the round has just set the best
  UiText* heroScore = nullptr;         // the round's score, large in the board's centre, counting up
};

struct ContinueElements {
  bool isShowing = false;
  UiImage* continueButton = nullptr;
  GameObject* continueLargeButton = nullptr;
  UiText* timerText = nullptr;
  UiText* continueTitle = nullptr;     // "CONTINUE?"
  UiText* continueScore = nullptr;     // the round's score, while the HUD is away
  UiImage* continueRing = nullptr;     // drains around the digits
  UiImage* continueNoButton = nullptr; // declines, as the back key does
};

struct TutorialElements {
  bool isShowing = false;
  UiImage* pressImage = nullptr;
  UiText* helpText = nullptr;
  UiText* helpTitle = nullptr;
};

class GameUI : public Behaviour {
 public:
  // Filled where the UI is laid out.
  RatePopUp* ratePopUp = nullptr;
  ExitPopUpUtils* exitPopUps = nullptr;  // the exit prompt: the back key closes its open dialogs
  UiImage* soundImage = nullptr;
  std::vector<std::shared_ptr<const Sprite>> soundSprites;  // 0: sound off, 1: sound on
  ShareHandler* shareImageUtils = nullptr;
  ContinueDecisionEvent continueDecisionEvent;
  MainMenuElements mainMenuElements;
  HudElements hudElements;
  GameOverElements gameOverElements;
  ContinueElements continueElements;
  TutorialElements tutorialElements;

  void Awake() override;
  void Start() override;

  void ToggleMainMenu(bool show, const ScreenToggle& how = {});
  void ToggleGameOver(bool show, const ScreenToggle& how = {});
  void ToggleGameHud(bool show, const ScreenToggle& how = {});
  void ToggleContinue(bool show, const ScreenToggle& how = {});
  void ToggleTutorial(bool show, const ScreenToggle& how = {});
  void ShowTutorialStep(int step);
  // Told of every step the tutorial shows (1: its automatic tap, 0: waiting).
  std::vector<std::function<void(int)>> tutorialStepListeners;

  // The continue countdown: 5 down to 0, each digit 0.696 s.
  bool ShowTimer();
  void HideTimer();
  void ContinueClicked();
  bool TimerRunning() const;

  void UpdateCurrentScoreText();
  void UpdateColorScheme(const Color& color);
  bool ShowsMainMenu() const { return mainMenuElements.isShowing; }
  bool ShowsGameOver() const { return gameOverElements.isShowing; }
  bool ShowsContinue() const { return continueElements.isShowing; }
  // Whether the round that ended last raised the best score (the game-over badge).
  bool RoundSetNewBest() const { return roundSetNewBest; }
  // Told when a new best's badge comes in, 0.35 s after the game-over screen opened.
  std::vector<UiAction> newBestListeners;
  static constexpr float BADGE_DELAY = 0.35f;
  static constexpr float BADGE_SECONDS = 0.4f;  // its pop, overshooting a little
  static constexpr float COUNT_SECONDS_PER_POINT = 0.06f;
  static constexpr float COUNT_MAX_SECONDS = 0.9f;

  void CheckSounds();
  void ToggleSound();
  void ShareScreenShot();
  void ShowLeaderboard();
  bool HasRated();
  void CheckShowRate();
  // The back key on the main menu or the game-over screen: an open prompt or dialog is answered
  // no and closes; otherwise the game quits at once. The exit prompt belongs to the exit button.
  void BackFromMenus();

  static constexpr double TIMER_STEP_SECONDS = 0.696;

 private:
  // Fades an image or a text (nothing when it is absent).
  Routine AnimateGUIAlpha(Graphic* graphic, bool enable, GuiTweenTiming timing = {});
  Routine AnimateGUIAlpha(CanvasGroup& canvasGroup, bool enable);
  Routine AnimateGUIScale(GameObject& element, bool enable, GuiTweenTiming timing = {});
  Routine ContinueTimer();
  Routine BadgeMoment();
  Routine CountUp(int target);

  RoutineHandle timerRoutine;
  RoutineHandle badgeRoutine;  // the new best's delayed badge: stopped when the screen hides
  RoutineHandle countRoutine;
  int bestBeforeRound = 0;  // the best score as the round in play began
  bool roundSetNewBest = false;
};

}  // namespace ovl
