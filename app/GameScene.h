#pragma once
// Builds the game's scene in code, in one place: the services in their start-up order, the
// camera, the ring and arc templates, the centre disc, the controller, every screen with its
// texts, and which control calls which operation.

#include <map>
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

 private:
  void StartPlatform();
  void BuildTemplates();
  void BuildBoard();
  void BuildScreens();
  void BuildServiceScreens(GameObject& canvasObject, GameObject& menuButtons);
  void BuildExitButton(GameObject& canvasObject);
  void BuildPrompts();  // the rate prompt, the exit prompt and the menu's leave button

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
};

}  // namespace ovl
