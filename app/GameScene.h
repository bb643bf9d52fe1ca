#pragma once
// Builds the game's scene in code, in one place: the services in their start-up order, the
// camera, the ring and arc templates, the centre disc, the controller, every screen with its
// texts, and which control calls which operation.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/ObjectPool.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Mesh.h"

namespace ovl {

class Canvas;
class CanvasGroup;
class ExitPopUpUtils;
class GameController;
class BoardBackKey;
class GameUI;
class LeaderboardOverlay;
class OnlineBoardActions;
class RatePopUp;
struct ContinueElements;
struct GameOverElements;
struct HudElements;
struct MainMenuElements;
struct TutorialElements;
class ScreenLayout;
class UiText;
namespace replay {
class ReplayRecorder;
}

class GameScene {
 public:
  // The engine must have its settings store, audio device and UI system in place.
  explicit GameScene(Engine& engine);
  GameScene(const GameScene&) = delete;
  GameScene& operator=(const GameScene&) = delete;

  GameController& Controller() const { return *controller; }
  GameUI& Ui() const { return *ui; }
  Camera& MainCamera() const { return *camera; }
  RatePopUp& RatePrompt() const { return *ratePopUp; }
  ExitPopUpUtils& ExitPrompt() const { return *exitPopUps; }
  // The controls a script can press, by the names of their fields.
  const std::map<std::string, GameObject*>& Controls() const { return controls; }
  GameObject* Control(const std::string& name) const;

  // Watching a replay: the menu offers the best round (watchBestButton) while there is one, the
  // game-over screen the round just played (watchLastButton) when it was recorded. The replays
  // are the recorder's; with none the buttons never show.
  enum class Watch { Last, Best, Online };
  void SetReplays(const replay::ReplayRecorder* recorder) { replays = recorder; }
  const replay::ReplayRecorder* Replays() const { return replays; }
  // The watch asked for by a button since the last call; whoever runs the frames plays it.
  std::optional<Watch> TakeWatchRequest();

  // The online board: the client's side of the leaderboard screen's controls. It also plays
  // the rounds the client fetches (Watch::Online) and tells game over where a round placed.
  // Null leaves the local board as it is.
  void ConnectOnlineBoard(OnlineBoardActions* actions);
  OnlineBoardActions* OnlineActions() const { return onlineActions; }
  LeaderboardOverlay* BoardOverlay() const { return boardOverlay; }
  // A round fetched from the service, to watch as the menu's best is watched.
  void WatchFetched(std::vector<std::uint8_t> bytes);
  const std::vector<std::uint8_t>& FetchedReplay() const { return fetchedReplay; }

 private:
  void StartPlatform();
  void BuildTemplates();
  void BuildBoard();
  void BuildScreens();
  void BuildController();
  void BuildEffects();  // the clean drop's pulse, the miss's shake, the new best's burst
  // The screens' builders, called in the order the screens are drawn (each lies over the ones
  // before it). Each wires its own controls, names them for scripts, starts its elements hidden
  // and returns what its toggle switches.
  struct TapAreas {
    GameObject* startGame = nullptr;
    GameObject* restart = nullptr;
    GameObject* continueLarge = nullptr;
  };
  TapAreas BuildTapAreas(GameObject& canvasObject);
  MainMenuElements BuildMainMenu(GameObject& canvasObject, GameObject& startGame);
  HudElements BuildHud(GameObject& canvasObject);
  GameOverElements BuildGameOver(GameObject& restart);
  ContinueElements BuildContinue(GameObject& canvasObject, GameObject& continueLarge);
  TutorialElements BuildTutorial(GameObject& canvasObject);
  void BuildBottomRow();  // help for the menu, and the panel with sound that game over shares
  void LayOutScreens(Canvas& canvas);
  void BuildServiceScreens(GameObject& canvasObject, GameObject& menuButtons);
  // The online board's tabs, rows, name field and spinner on the leaderboard's card, and the
  // game-over line that says where the round placed.
  void BuildOnlineBoard(GameObject& card, LeaderboardOverlay& overlay);
  void BuildRoundPlace();
  void LayOutOnlineBoard(ScreenLayout& layout);
  void BuildExitButton(GameObject& canvasObject);
  void BuildPrompts();  // the rate prompt, the exit prompt and the menu's leave button
  // The two watch buttons, in the menu and game over's shared group, top right.
  void BuildWatchButtons(ScreenLayout& layout, GameObject& menuButtons, const UiText& hudScore);

  Engine& engine;
  Prefab ringTemplate;
  Prefab arcTemplate;
  std::shared_ptr<Material> circleMaterial;
  Camera* camera = nullptr;
  GameObject* circlesContainer = nullptr;
  GameObject* centerCircle = nullptr;
  GameController* controller = nullptr;
  GameUI* ui = nullptr;
  GameObject* menuLayer = nullptr;  // the menu's and game over's elements, under one group alpha
  CanvasGroup* hudLayer = nullptr;  // the HUD score's holder
  GameObject* exitButtonObject = nullptr;
  RatePopUp* ratePopUp = nullptr;
  ExitPopUpUtils* exitPopUps = nullptr;
  std::map<std::string, GameObject*> controls;
  const replay::ReplayRecorder* replays = nullptr;
  std::optional<Watch> watchRequest;
  LeaderboardOverlay* boardOverlay = nullptr;
  OnlineBoardActions* onlineActions = nullptr;
  std::vector<std::uint8_t> fetchedReplay;
  BoardBackKey* boardBack = nullptr;
  GameObject* roundPlace = nullptr;
};

}  // namespace ovl
