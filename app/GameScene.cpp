#include "app/GameScene.h"

#include "app/SceneEffects.h"
#include "app/SceneLayout.h"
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
#include "ui/PressGuard.h"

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
  cameraObject.AddComponent<BoardShake>();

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

  // A clean drop sends a white ring out of the ring it filled.
  GameObject& pulseObject = s.CreateObject("cleanDropPulse");
  pulseObject.SetLocalPosition({0.0f, 0.0f, PULSE_Z});
  AddRingSector(pulseObject, std::make_shared<Material>("Pulse"), 360.0f, PULSE_WIDTH);
  // A thin line on the ring's outer edge, so it opens outwards without washing over the ring.
  if (auto* mesh = pulseObject.GetComponent<BuildCircleMesh>()) mesh->innerRadius = BOARD_RADIUS - PULSE_WIDTH;
  auto& pulse = pulseObject.AddComponent<CleanDropPulse>();
  pulseObject.SetActive(false);
  CleanDropPulse* pulser = &pulse;
  controller->cleanDropListeners.push_back([pulser](const RotatingCircle& ring) { pulser->Play(ring); });
  // A miss shakes the board (the camera that sees it).
  BoardShake* shake = camera->Owner().GetComponent<BoardShake>();
  controller->missListeners.push_back([shake] { shake->Play(); });
  // A new best sends a wide sunflower ring out of the board.
  GameObject& burstObject = s.CreateObject("newBestBurst");
  burstObject.SetLocalPosition({0.0f, 0.0f, PULSE_Z});
  AddRingSector(burstObject, std::make_shared<Material>("Burst"), 360.0f, BURST_WIDTH);
  if (auto* mesh = burstObject.GetComponent<BuildCircleMesh>()) mesh->innerRadius = BOARD_RADIUS - BURST_WIDTH;
  auto& burst = burstObject.AddComponentWith<CleanDropPulse>([](CleanDropPulse& p) {
    p.seconds = BURST_SECONDS;
    p.spread = BURST_SPREAD;
    p.color = BADGE_COLOR;
  });
  burstObject.SetActive(false);
  CleanDropPulse* burster = &burst;
  ui->newBestListeners.push_back([burster] { burster->PlayAt(1.0f); });

  // Full-screen controls first, so every visible control lies above them.
  GameObject& startGame = Element(s, canvasObject, "startGameButton", Anchor::Stretch, 0, 0, 0, 0);
  AddButton(startGame, [game] { game->MainMenuPlay(); });
  GameObject& restart = Element(s, canvasObject, "restartButton", Anchor::Stretch, 0, 0, 0, 0);
  AddButton(restart, nullptr, false);
  restart.AddComponent<RestartButtonListener>().pointerDownEvent.push_back([game] { game->RestartGamePressed(); });
  GameObject& continueLarge =
      Element(s, canvasObject, "continueLargeButton", Anchor::Centre, 0, REFERENCE_HEIGHT * 0.5f, CONTINUE_AREA, CONTINUE_AREA);
  AddButton(continueLarge, [screens] { screens->ContinueClicked(); });
  // The two full-screen tap areas turn on in the frame of a miss: a tap meant for the board a
  // few frames late must neither restart the round nor take the continue.
  restart.AddComponent<PressGuard>();
  continueLarge.AddComponent<PressGuard>();

  // The menu's elements share one layer, which gives way while the tutorial fades in over them.
  GameObject& menuLayer = Element(s, canvasObject, "menuLayer", Anchor::Stretch, 0, 0, 0, 0);
  auto& menuLayerGroup = menuLayer.AddComponent<CanvasGroup>();

  // Main menu.
  GameObject& title = Element(s, menuLayer, "mainMenuTitle", Anchor::Top, 0, TITLE_Y, TITLE_WIDTH, TITLE_HEIGHT);
  UiText& titleText = AddText(title, TITLE_TEXT, TITLE_SIZE, TEXT_COLOR);
  title.AddComponentWith<SinusWiggle>([](SinusWiggle& w) {
    w.animate = true;
    w.multiplier = TITLE_WIGGLE_DEGREES;
  });
  GameObject& menuBest = Element(s, menuLayer, "mainMenuBest", Anchor::Top, 0, TITLE_Y + 95, 600, LABEL_HEIGHT);
  UiText& menuBestText = AddText(menuBest, "BEST 0", MENU_BEST_SIZE, HINT_COLOR);
  GameObject& play = Element(s, canvasObject, "playButton", Anchor::Centre, 0, REFERENCE_HEIGHT * 0.5f, PLAY_BUTTON_SIZE,
                             PLAY_BUTTON_SIZE);
  UiImage& playImage = AddImage(play, sprites::PlayButton());
  AddButton(play, [game] { game->MainMenuPlay(); });

  // HUD: the score pops inside a holder of its own, so the HUD's scale tween and the pop never
  // write the same scale.
  GameObject& scoreHolder = Element(s, canvasObject, "scoreHolder", Anchor::Top, 0, SCORE_Y, SCORE_WIDTH, SCORE_HEIGHT);
  GameObject& score = Element(s, scoreHolder, "scoreText", Anchor::Stretch, 0, 0, 0, 0);
  UiText& scoreText = AddText(score, "0", SCORE_SIZE, TEXT_COLOR);
  scoreHolder.AddComponent<ScorePop>().score = &scoreText;

  // Game over, on the menu's layer (it gives way to the tutorial the same way): the round's
  // score as the hero in the board's empty centre, its caption (or the new best's badge) above it
  // and the best score below, the restart hint under the board.
  GameObject& hero = Element(s, menuLayer, "gameOverScore", Anchor::Centre, 0, REFERENCE_HEIGHT * 0.5f, HERO_WIDTH, HERO_HEIGHT);
  UiText& heroText = AddText(hero, "0", HERO_SIZE, TEXT_COLOR);
  GameObject& scoreLabel = Element(s, menuLayer, "scoreLabel", Anchor::Centre, 0, REFERENCE_HEIGHT * 0.5f - 150, LABEL_WIDTH,
                                   LABEL_HEIGHT);
  UiText& scoreLabelText = AddText(scoreLabel, SCORE_LABEL_TEXT, LABEL_SIZE, HINT_COLOR);
  GameObject& best = Element(s, menuLayer, "gameOverTopScore", Anchor::Centre, 0, REFERENCE_HEIGHT * 0.5f + 150, BEST_WIDTH,
                             BEST_HEIGHT);
  UiText& bestText = AddText(best, "BEST 0", BEST_SIZE, HINT_COLOR);
  GameObject& badge = Element(s, menuLayer, "newBestBadge", Anchor::Centre, 0, REFERENCE_HEIGHT * 0.5f - 150, BADGE_WIDTH,
                              BADGE_HEIGHT);
  UiImage& badgeImage = AddImage(badge, sprites::Pill(BADGE_WIDTH / BADGE_HEIGHT), BADGE_COLOR);
  GameObject& badgeLabel = Element(s, badge, "newBestLabel", Anchor::Stretch, 0, 0, 0, 0);
  auto& badgeFollow = badgeLabel.AddComponent<FollowAlpha>();
  badgeFollow.source = &badgeImage;
  badgeFollow.target = &AddText(badgeLabel, NEW_BEST_TEXT, BADGE_TEXT_SIZE, BUTTON_TEXT_COLOR);
  GameObject& restartHint = Element(s, menuLayer, "restartText", Anchor::Centre, 0, RESTART_HINT_Y, 1000, HINT_HEIGHT);
  UiText& restartText = AddText(restartHint, RESTART_TEXT, HINT_SIZE, HINT_COLOR, false);
  // The HUD's small number gives way to the hero while the game-over screen shows it.
  auto& hudGroup = scoreHolder.AddComponent<CanvasGroup>();
  scoreHolder.AddComponentWith<GiveWay>([&](GiveWay& g) {
    g.group = &hudGroup;
    g.incoming = &heroText;
  });

  // The countdown's elements share a layer that gives way to the game-over screen as it fades
  // in over them (the title over the question, the hint and buttons under the disc).
  GameObject& continueLayer = Element(s, canvasObject, "continueLayer", Anchor::Stretch, 0, 0, 0, 0);
  auto& continueLayerGroup = continueLayer.AddComponent<CanvasGroup>();
  continueLayer.AddComponentWith<GiveWay>([&](GiveWay& g) {
    g.group = &continueLayerGroup;
    g.incoming = &titleText;
  });

  // Continue countdown: the question, the round's score, the digit inside its draining ring, the
  // continue button and the way to say no.
  GameObject& continueTitle =
      Element(s, continueLayer, "continueTitle", Anchor::Top, 0, TITLE_Y, TITLE_WIDTH, TITLE_HEIGHT);
  UiText& continueTitleText = AddText(continueTitle, CONTINUE_QUESTION_TEXT, CONTINUE_TITLE_SIZE, TEXT_COLOR);
  GameObject& continueScore = Element(s, continueLayer, "continueScore", Anchor::Top, 0, SCORE_Y, 600, LABEL_HEIGHT);
  UiText& continueScoreText = AddText(continueScore, "SCORE 0", LABEL_SIZE, HINT_COLOR);
  GameObject& ring = Element(s, continueLayer, "continueRing", Anchor::Centre, 0, REFERENCE_HEIGHT * 0.5f, COUNTDOWN_RING_SIZE,
                             COUNTDOWN_RING_SIZE);
  UiImage& ringImage = AddImage(ring, sprites::CountdownRing(1.0f), TEXT_COLOR);
  GameObject& timer = Element(s, continueLayer, "timerText", Anchor::Centre, 0, REFERENCE_HEIGHT * 0.5f, 400, 300);
  UiText& timerText = AddText(timer, "5", TIMER_SIZE, TEXT_COLOR);
  ring.AddComponentWith<CountdownRingFill>([&](CountdownRingFill& f) {
    f.digits = &timerText;
    f.ring = &ringImage;
    f.stepSeconds = GameUI::TIMER_STEP_SECONDS;
  });
  GameObject& continueObject =
      Element(s, continueLayer, "continueButton", Anchor::Centre, 0, CONTINUE_Y, CONTINUE_WIDTH, CONTINUE_HEIGHT);
  UiImage& continueImage = AddImage(continueObject, sprites::Pill(CONTINUE_WIDTH / CONTINUE_HEIGHT), TEXT_COLOR);
  AddButton(continueObject, [screens] { screens->ContinueClicked(); });
  GameObject& continueLabel =
      Element(s, continueObject, "continueLabel", Anchor::Stretch, 0, 0, 0, 0);
  AddText(continueLabel, CONTINUE_TEXT, CONTINUE_TEXT_SIZE, BUTTON_TEXT_COLOR);
  GameObject& continueNo =
      Element(s, continueLayer, "continueNoButton", Anchor::Centre, 0, CONTINUE_Y + 140, NO_BUTTON_WIDTH, NO_BUTTON_HEIGHT);
  UiImage& continueNoImage = AddImage(continueNo, sprites::Pill(NO_BUTTON_WIDTH / NO_BUTTON_HEIGHT), SOFT_BUTTON_COLOR);
  AddButton(continueNo, [game] { game->DeclineContinue(); });
  GameObject& continueNoLabel = Element(s, continueNo, "continueNoLabel", Anchor::Stretch, 0, 0, 0, 0);
  auto& noFollow = continueNoLabel.AddComponent<FollowAlpha>();
  noFollow.source = &continueNoImage;
  noFollow.target = &AddText(continueNoLabel, CONTINUE_NO_TEXT, NO_BUTTON_TEXT_SIZE, TEXT_COLOR);

  // Tutorial overlay.
  GameObject& helpTitle = Element(s, canvasObject, "helpTitle", Anchor::Top, 0, HELP_TITLE_Y, TITLE_WIDTH, TITLE_HEIGHT);
  UiText& helpTitleText = AddText(helpTitle, HELP_TITLE_TEXT, HELP_TITLE_SIZE, TEXT_COLOR);
  GameObject& helpTextObject =
      Element(s, canvasObject, "helpText", Anchor::Centre, 0, HELP_TEXT_Y, REFERENCE_WIDTH - 100, HELP_LINE_HEIGHT);
  UiText& helpText = AddText(helpTextObject, HELP_LINES[0], HELP_TEXT_SIZE, HINT_COLOR, false);
  GameObject& press = Element(s, canvasObject, "pressImage", Anchor::Centre, 0, REFERENCE_HEIGHT * 0.5f, PRESS_IMAGE_SIZE,
                              PRESS_IMAGE_SIZE);
  UiImage& pressImage = AddImage(press, sprites::PressHint(), TEXT_COLOR);
  auto& caption = helpTextObject.AddComponentWith<TutorialCaption>([&](TutorialCaption& c) {
    c.text = &helpText;
    c.lines.assign(HELP_LINES.begin(), HELP_LINES.end());
  });
  TutorialCaption* captioner = &caption;
  ui->tutorialStepListeners.push_back([captioner](int step) { captioner->OnStep(step); });
  menuLayer.AddComponentWith<GiveWay>([&](GiveWay& g) {
    g.group = &menuLayerGroup;
    g.incoming = &helpTitleText;
  });

  // The bottom row of four: help on its own, sound in the panel that the menu and game over
  // share; the two places between them are laid out with the services.
  GameObject& help = Element(s, menuLayer, "helpButton", Anchor::Bottom, -ROUND_BUTTON_SPACING * 1.5f, BOTTOM_ROW_Y,
                             ROUND_BUTTON_SIZE, ROUND_BUTTON_SIZE);
  UiImage& helpImage = AddImage(help, sprites::RoundOutline(), TEXT_COLOR);
  AddButton(help, [game] { game->PlayTutorialClicked(); });
  GameObject& helpMark = Element(s, help, "helpMark", Anchor::Stretch, 0, 0, 0, 0);
  auto& follow = helpMark.AddComponent<FollowAlpha>();
  follow.source = &helpImage;
  follow.target = &AddText(helpMark, "?", 84.0f, TEXT_COLOR);

  GameObject& menuButtons = Element(s, menuLayer, "menuButtons", Anchor::Stretch, 0, 0, 0, 0);
  auto& menuGroup = menuButtons.AddComponent<CanvasGroup>();
  GameObject& sound = Element(s, menuButtons, "soundButton", Anchor::Bottom, ROUND_BUTTON_SPACING * 1.5f, BOTTOM_ROW_Y,
                              ROUND_BUTTON_SIZE, ROUND_BUTTON_SIZE);
  UiImage& soundImage = AddImage(sound, sprites::SoundOn(), TEXT_COLOR);
  AddButton(sound, [screens] { screens->ToggleSound(); });

  // Every screen starts hidden; the controller's start-up opens the main menu.
  for (GameObject* o : {&startGame, &restart, &continueLarge, &title, &menuBest, &play, &score, &hero, &scoreLabel, &best, &badge,
                        &restartHint, &continueTitle, &continueScore, &ring, &timer, &continueObject, &continueNo,
                        &helpTitle, &helpTextObject, &press, &help, &menuButtons})
    o->SetActive(false);

  ui->soundImage = &soundImage;
  ui->soundSprites = {sprites::SoundOff(), sprites::SoundOn()};
  ui->mainMenuElements.mainMenuTitle = &titleText;
  ui->mainMenuElements.playButton = &playImage;
  ui->mainMenuElements.helpButton = &helpImage;
  ui->mainMenuElements.startGameButton = &startGame;
  ui->mainMenuElements.mainMenuBest = &menuBestText;
  ui->hudElements.scoreText = &scoreText;
  ui->gameOverElements.gameOverTopScore = &bestText;
  ui->gameOverElements.restartText = &restartText;
  ui->gameOverElements.menuButtons = &menuGroup;
  ui->gameOverElements.restartButton = &restart;
  ui->gameOverElements.scoreLabel = &scoreLabelText;
  ui->gameOverElements.newBestBadge = &badgeImage;
  ui->gameOverElements.heroScore = &heroText;
  ui->continueElements.continueButton = &continueImage;
  ui->continueElements.continueLargeButton = &continueLarge;
  ui->continueElements.timerText = &timerText;
  ui->continueElements.continueTitle = &continueTitleText;
  ui->continueElements.continueScore = &continueScoreText;
  ui->continueElements.continueRing = &ringImage;
  ui->continueElements.continueNoButton = &continueNoImage;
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
              {"continueLargeButton", &continueLarge},
              {"continueNoButton", &continueNo}};
  BuildExitButton(canvasObject);
  BuildServiceScreens(canvasObject, menuButtons);
  BuildPrompts();
  // The like, leave and share buttons belong to the menu's layer too.
  for (const char* name : {"likeButton", "exitButton", "shareButton"}) {
    if (GameObject* o = Control(name)) o->SetParent(&menuLayer, false);
  }

  // Where everything goes on this screen's shape.
  auto& layout = canvasObject.AddComponentWith<ScreenLayout>([&](ScreenLayout& l) {
    l.canvas = &canvas;
    l.camera = camera;
    l.boardWorldRadius = BOARD_RADIUS;
  });
  LayoutParts parts;
  parts.title = &title;
  parts.menuBest = &menuBest;
  parts.score = &scoreHolder;
  parts.hero = &hero;
  parts.scoreLabel = &scoreLabel;
  parts.best = &best;
  parts.badge = &badge;
  parts.restartHint = &restartHint;
  parts.continueTitle = &continueTitle;
  parts.continueScore = &continueScore;
  parts.continueButton = &continueObject;
  parts.continueNo = &continueNo;
  parts.helpTitle = &helpTitle;
  parts.helpText = &helpText;
  parts.centred = {&play, &ring, &timer, &press, &continueLarge};
  parts.row = {&help, Control("leaderboardButton"), Control("likeButton"), &sound};
  parts.rowShare = Control("shareButton");
  parts.exit = Control("exitButton");
  for (const char* name : {"likeNo", "likeYes", "rateNo", "rateYes", "exitRateYes", "exitRateNo", "exitStore", "exitQuit"})
    parts.cardButtons.push_back(Control(name));
  auto named = [&s](const std::string& name) -> GameObject* {
    for (const auto& object : s.Objects()) {
      if (object->Name() == name) return object.get();
    }
    return nullptr;
  };
  parts.boardCard = named("leaderboardCard");
  parts.boardTitle = named("leaderboardTitle");
  parts.boardSubtitle = named("leaderboardSubtitle");
  parts.boardRule = named("leaderboardRule");
  parts.boardEmpty = named("leaderboardEmpty");
  parts.boardClose = Control("leaderboardClose");
  for (int i = 1; i <= LEADERBOARD_ROWS; ++i) parts.boardRows.push_back(named("leaderboardRow" + std::to_string(i)));
  LayOut(layout, parts);
  BuildWatchButtons(layout, menuButtons, scoreText);
}

}  // namespace ovl
