#include "app/GameScene.h"

#include "app/SceneParts.h"
#include "app/SceneValues.h"
#include "app/Sprites.h"
#include "engine/GameObject.h"
#include "engine/ui/Ui.h"
#include "game/BoardRules.h"
#include "game/GameController.h"
#include "game/MovingCircle.h"
#include "game/RotatingCircle.h"
#include "geometry/BuildCircleMesh.h"
#include "geometry/BuildFilledCircleMesh.h"
#include "geometry/CameraScaler.h"
#include "geometry/SinusWiggle.h"
#include "services/ServicesManager.h"
#include "ui/ButtonListeners.h"
#include "ui/GameUI.h"

namespace ovl {

GameScene::GameScene(Engine& e) : engine(e) {
  // The services hub first: its set-up completes before any screen asks for anything.
  StartPlatform();
  ServicesManager::Instance();
  ObjectPool::Instance();
  BuildTemplates();
  BuildBoard();
  BuildScreens();
}

GameObject* GameScene::Control(const std::string& name) const {
  auto it = controls.find(name);
  return it != controls.end() ? it->second : nullptr;
}

void GameScene::BuildTemplates() {
  circleMaterial = std::make_shared<Material>("Circle");
  auto arcMaterial = std::make_shared<Material>("Arc");
  arcMaterial->SetColor("_Color", scene::ARC_COLOR);

  ringTemplate.name = "Circle";
  ringTemplate.build = [this](GameObject& o) {
    AddRingSector(o, circleMaterial, board::START_ARC_ANGLE, scene::RING_WIDTH);
    o.AddComponent<RotatingCircle>();
  };
  // A fresh arc or piece starts empty, so nothing shows before gameplay has shaped it.
  arcTemplate.name = "MovingCircle";
  arcTemplate.build = [arcMaterial](GameObject& o) {
    AddRingSector(o, arcMaterial, 0.0f, scene::ARC_WIDTH);
    o.AddComponent<MovingCircle>();
  };
}

void GameScene::BuildBoard() {
  Scene& s = engine.scene;
  GameObject& cameraObject = s.CreateObject("Main Camera");
  cameraObject.SetLocalPosition({0.0f, 0.0f, -10.0f});
  camera = &cameraObject.AddComponent<Camera>();
  camera->orthographicSize = scene::CAMERA_ORTHOGRAPHIC_SIZE;
  camera->backgroundColor = scene::BACKGROUND;
  cameraObject.AddComponentWith<CameraScaler>([this](CameraScaler& c) { c.cameras = {camera}; });

  circlesContainer = &s.CreateObject("Circles Container");
  circlesContainer->SetActive(false);

  centerCircle = &s.CreateObject("Center Circle");
  centerCircle->AddComponent<MeshFilter>();
  centerCircle->AddComponent<MeshRenderer>().SetSharedMaterial(std::make_shared<Material>("Center"));
  centerCircle->AddComponentWith<BuildFilledCircleMesh>([](BuildFilledCircleMesh& m) {
    m.radius = scene::CENTER_RADIUS;
    m.elements = scene::CENTER_DISC_ELEMENTS;
  });
}

void GameScene::BuildScreens() {
  using namespace scene;
  Scene& s = engine.scene;
  GameObject& canvasObject = s.CreateObject("Canvas");
  auto& canvas = canvasObject.AddComponent<Canvas>();
  canvas.referenceWidth = REFERENCE_WIDTH;
  canvas.referenceHeight = REFERENCE_HEIGHT;

  GameObject& uiObject = s.CreateObject("GameUI");
  ui = &uiObject.AddComponent<GameUI>();

  GameObject& controllerObject = s.CreateObject("GameController");
  controller = &controllerObject.AddComponentWith<GameController>([&](GameController& c) {
    c.uiGame = ui;
    c.mainCamera = camera;
    c.circlesContainer = circlesContainer;
    c.circleMaterial = circleMaterial;
    c.circleTemplate = &ringTemplate;
    c.movingCircleTemplate = &arcTemplate;
    c.centerCircle = centerCircle;
    c.colorTheme.bgColor = BACKGROUND;
    c.colorTheme.rotatingCirclesColor.assign(RING_COLORS.begin(), RING_COLORS.end());
    c.colorTheme.movingArcColor = {ARC_COLOR};
    c.colorTheme.startMovingCircleFadeColor = FADE_COLOR;
    c.colorTheme.endColor = END_COLOR;
  });
  GameController* game = controller;
  GameUI* screens = ui;

  // Full-screen controls first, so every visible control lies above them.
  GameObject& startGame = Element(s, canvasObject, "startGameButton", Anchor::Stretch, 0, 0, 0, 0);
  AddButton(startGame, [game] { game->MainMenuPlay(); });
  GameObject& restart = Element(s, canvasObject, "restartButton", Anchor::Stretch, 0, 0, 0, 0);
  AddButton(restart, nullptr, false);
  restart.AddComponent<RestartButtonListener>().pointerDownEvent.push_back([game] { game->RestartGamePressed(); });
  GameObject& continueLarge =
      Element(s, canvasObject, "continueLargeButton", Anchor::Centre, 0, REFERENCE_HEIGHT * 0.5f, CONTINUE_AREA, CONTINUE_AREA);
  AddButton(continueLarge, [screens] { screens->ContinueClicked(); });

  // Main menu.
  GameObject& title = Element(s, canvasObject, "mainMenuTitle", Anchor::Top, 0, TITLE_Y, 1000, 200);
  UiText& titleText = AddText(title, TITLE_TEXT, TITLE_SIZE, TEXT_COLOR);
  title.AddComponentWith<SinusWiggle>([](SinusWiggle& w) {
    w.animate = true;
    w.multiplier = TITLE_WIGGLE_DEGREES;
  });
  GameObject& play = Element(s, canvasObject, "playButton", Anchor::Centre, 0, REFERENCE_HEIGHT * 0.5f, PLAY_BUTTON_SIZE,
                             PLAY_BUTTON_SIZE);
  UiImage& playImage = AddImage(play, sprites::PlayButton());
  AddButton(play, [game] { game->MainMenuPlay(); });

  // HUD.
  GameObject& score = Element(s, canvasObject, "scoreText", Anchor::Top, 0, SCORE_Y, 1000, 220);
  UiText& scoreText = AddText(score, "0", SCORE_SIZE, TEXT_COLOR);

  // Game over.
  GameObject& best = Element(s, canvasObject, "gameOverTopScore", Anchor::Centre, 0, BEST_Y, 1000, 140);
  UiText& bestText = AddText(best, "BEST 0", BEST_SIZE, TEXT_COLOR);
  GameObject& restartHint = Element(s, canvasObject, "restartText", Anchor::Centre, 0, RESTART_HINT_Y, 1000, 90);
  UiText& restartText = AddText(restartHint, RESTART_TEXT, HINT_SIZE, HINT_COLOR, false);

  // Continue countdown.
  GameObject& timer = Element(s, canvasObject, "timerText", Anchor::Centre, 0, REFERENCE_HEIGHT * 0.5f, 600, 360);
  UiText& timerText = AddText(timer, "5", TIMER_SIZE, TEXT_COLOR);
  GameObject& continueObject =
      Element(s, canvasObject, "continueButton", Anchor::Centre, 0, CONTINUE_Y, CONTINUE_WIDTH, CONTINUE_HEIGHT);
  UiImage& continueImage = AddImage(continueObject, sprites::Pill(CONTINUE_WIDTH / CONTINUE_HEIGHT), TEXT_COLOR);
  AddButton(continueObject, [screens] { screens->ContinueClicked(); });
  GameObject& continueLabel =
      Element(s, continueObject, "continueLabel", Anchor::Stretch, 0, 0, 0, 0);
  AddText(continueLabel, CONTINUE_TEXT, 64.0f, BUTTON_TEXT_COLOR);

  // Tutorial overlay.
  GameObject& helpTitle = Element(s, canvasObject, "helpTitle", Anchor::Top, 0, HELP_TITLE_Y, 1000, 160);
  UiText& helpTitleText = AddText(helpTitle, HELP_TITLE_TEXT, HELP_TITLE_SIZE, TEXT_COLOR);
  GameObject& helpTextObject = Element(s, canvasObject, "helpText", Anchor::Centre, 0, HELP_TEXT_Y, 1040, 320);
  UiText& helpText = AddText(helpTextObject, HELP_TEXT, HELP_TEXT_SIZE, HINT_COLOR, false);
  GameObject& press = Element(s, canvasObject, "pressImage", Anchor::Centre, 0, REFERENCE_HEIGHT * 0.5f, PRESS_IMAGE_SIZE,
                              PRESS_IMAGE_SIZE);
  UiImage& pressImage = AddImage(press, sprites::PressHint(), TEXT_COLOR);

  // The bottom row of four: help on its own, sound in the panel that the menu and game over
  // share; the two places between them are laid out with the services.
  GameObject& help = Element(s, canvasObject, "helpButton", Anchor::Bottom, -ROUND_BUTTON_SPACING * 1.5f, BOTTOM_ROW_Y,
                             ROUND_BUTTON_SIZE, ROUND_BUTTON_SIZE);
  UiImage& helpImage = AddImage(help, sprites::RoundOutline(), TEXT_COLOR);
  AddButton(help, [game] { game->PlayTutorialClicked(); });
  GameObject& helpMark = Element(s, help, "helpMark", Anchor::Stretch, 0, 0, 0, 0);
  auto& follow = helpMark.AddComponent<FollowAlpha>();
  follow.source = &helpImage;
  follow.target = &AddText(helpMark, "?", 84.0f, TEXT_COLOR);

  GameObject& menuButtons = Element(s, canvasObject, "menuButtons", Anchor::Stretch, 0, 0, 0, 0);
  auto& menuGroup = menuButtons.AddComponent<CanvasGroup>();
  GameObject& sound = Element(s, menuButtons, "soundButton", Anchor::Bottom, ROUND_BUTTON_SPACING * 1.5f, BOTTOM_ROW_Y,
                              ROUND_BUTTON_SIZE, ROUND_BUTTON_SIZE);
  UiImage& soundImage = AddImage(sound, sprites::SoundOn(), TEXT_COLOR);
  AddButton(sound, [screens] { screens->ToggleSound(); });

  // Every screen starts hidden; the controller's start-up opens the main menu.
  for (GameObject* o : {&startGame, &restart, &continueLarge, &title, &play, &score, &best, &restartHint, &timer,
                        &continueObject, &helpTitle, &helpTextObject, &press, &help, &menuButtons})
    o->SetActive(false);

  ui->soundImage = &soundImage;
  ui->soundSprites = {sprites::SoundOff(), sprites::SoundOn()};
  ui->mainMenuElements.mainMenuTitle = &titleText;
  ui->mainMenuElements.playButton = &playImage;
  ui->mainMenuElements.helpButton = &helpImage;
  ui->mainMenuElements.startGameButton = &startGame;
  ui->hudElements.scoreText = &scoreText;
  ui->gameOverElements.gameOverTopScore = &bestText;
  ui->gameOverElements.restartText = &restartText;
  ui->gameOverElements.menuButtons = &menuGroup;
  ui->gameOverElements.restartButton = &restart;
  ui->continueElements.continueButton = &continueImage;
  ui->continueElements.continueLargeButton = &continueLarge;
  ui->continueElements.timerText = &timerText;
  ui->tutorialElements.pressImage = &pressImage;
  ui->tutorialElements.helpText = &helpText;
  ui->tutorialElements.helpTitle = &helpTitleText;
  ui->continueDecisionEvent.AddListener([game](bool value) { game->ContinueAction(value); });

  controls = {{"playButton", &play},
              {"startGameButton", &startGame},
              {"helpButton", &help},
              {"soundButton", &sound},
              {"restartButton", &restart},
              {"continueButton", &continueObject},
              {"continueLargeButton", &continueLarge}};
  BuildServiceScreens(canvasObject, menuButtons);
  BuildPrompts();
}

}  // namespace ovl
