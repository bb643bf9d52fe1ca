#pragma once
// Builds the game's scene in code, in one place: the services in their start-up order, the
// camera, the ring and arc templates, the centre disc, the controller, every screen with its
// texts, and which control calls which operation.

#include <map>
#include <optional>
#include <string>

#include "core/ObjectPool.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Mesh.h"

namespace ovl {

class ExitPopUpUtils;
class GameController;
class GameUI;
class RatePopUp;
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
  enum class Watch { Last, Best };
  void SetReplays(const replay::ReplayRecorder* recorder) { replays = recorder; }
  const replay::ReplayRecorder* Replays() const { return replays; }
  // The watch asked for by a button since the last call; whoever runs the frames plays it.
  std::optional<Watch> TakeWatchRequest();

 private:
  void StartPlatform();
  void BuildTemplates();
  void BuildBoard();
  void BuildScreens();
  void BuildServiceScreens(GameObject& canvasObject, GameObject& menuButtons);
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
  GameObject* exitButtonObject = nullptr;
  RatePopUp* ratePopUp = nullptr;
  ExitPopUpUtils* exitPopUps = nullptr;
  std::map<std::string, GameObject*> controls;
  const replay::ReplayRecorder* replays = nullptr;
  std::optional<Watch> watchRequest;
};

}  // namespace ovl
