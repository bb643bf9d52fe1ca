#include "app/GameScene.h"

#include "app/SceneEffects.h"
#include "app/SceneLayout.h"
#include "app/SceneParts.h"
#include "app/SceneValues.h"
#include "app/Sprites.h"
#include "engine/GameObject.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiSystem.h"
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

namespace {

using namespace scene;

// A layer or a tap area over the whole of its parent.
GameObject& Cover(Scene& s, GameObject& parent, const std::string& name) {
  return Element(s, parent, name, Anchor::Stretch, 0, 0, 0, 0);
}

// The label of a button or a badge, fading with the button's own image.
UiText& FadingLabel(Scene& s, GameObject& button, const std::string& name, Graphic& image, std::string_view text,
                    float size, Color color) {
  GameObject& label = Cover(s, button, name);
  auto& follow = label.AddComponent<FollowAlpha>();
  follow.source = &image;
  UiText& labelText = AddText(label, text, size, color);
  follow.target = &labelText;
  return labelText;
}

void Hide(std::initializer_list<GameObject*> objects) {
  for (GameObject* o : objects) o->SetActive(false);
}

// The first object of the scene with this name.
GameObject* Named(const Scene& s, const std::string& name) {
  for (const auto& object : s.Objects()) {
    if (object->Name() == name) return object.get();
  }
  return nullptr;
}

}  // namespace

void GameScene::BuildScreens() {
  Scene& s = engine.scene;
  GameObject& canvasObject = s.CreateObject("Canvas");
  auto& canvas = canvasObject.AddComponent<Canvas>();
  canvas.referenceWidth = REFERENCE_WIDTH;
  canvas.referenceHeight = REFERENCE_HEIGHT;

  GameObject& uiObject = s.CreateObject("GameUI");
  ui = &uiObject.AddComponent<GameUI>();
  BuildController();
  BuildEffects();

  // The screens in the order they are drawn, so each lies over the ones before it; every one
  // starts hidden, and the controller's start-up opens the main menu.
  const TapAreas areas = BuildTapAreas(canvasObject);
  // The menu's elements share one layer, which gives way while the tutorial fades in over them.
  menuLayer = &Cover(s, canvasObject, "menuLayer");
  menuLayer->AddComponent<CanvasGroup>();
  ui->mainMenuElements = BuildMainMenu(canvasObject, *areas.startGame);
  ui->hudElements = BuildHud(canvasObject);
  ui->gameOverElements = BuildGameOver(*areas.restart);
  ui->continueElements = BuildContinue(canvasObject, *areas.continueLarge);
  ui->tutorialElements = BuildTutorial(canvasObject);
  BuildBottomRow();

  BuildExitButton(canvasObject);
  BuildServiceScreens(canvasObject, ui->gameOverElements.menuButtons->Owner());
  BuildPrompts();
  // The like, leave and share buttons belong to the menu's layer too.
  for (const char* name : {"likeButton", "exitButton", "shareButton"}) {
    if (GameObject* o = Control(name)) o->SetParent(menuLayer, false);
  }
  LayOutScreens(canvas);
}

void GameScene::BuildController() {
  GameObject& controllerObject = engine.scene.CreateObject("GameController");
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
}

void GameScene::BuildEffects() {
  Scene& s = engine.scene;
  // A clean drop sends a white ring out of the ring it filled.
  GameObject& pulseObject = s.CreateObject("cleanDropPulse");
  pulseObject.SetLocalPosition({0.0f, 0.0f, PULSE_Z});
  AddRingSector(pulseObject, std::make_shared<Material>("Pulse"), FULL_RING, PULSE_WIDTH);
  // A thin line on the ring's outer edge, so it opens outwards without washing over the ring.
  if (auto* mesh = pulseObject.GetComponent<BuildCircleMesh>()) mesh->innerRadius = BOARD_RADIUS - PULSE_WIDTH;
  CleanDropPulse* pulse = &pulseObject.AddComponent<CleanDropPulse>();
  pulseObject.SetActive(false);
  controller->cleanDropListeners.push_back([pulse](const RotatingCircle& ring) { pulse->Play(ring); });
  // A miss shakes the board (the camera that sees it).
  BoardShake* shake = camera->Owner().GetComponent<BoardShake>();
  controller->missListeners.push_back([shake] { shake->Play(); });
  // A new best sends a wide sunflower ring out of the board.
  GameObject& burstObject = s.CreateObject("newBestBurst");
  burstObject.SetLocalPosition({0.0f, 0.0f, PULSE_Z});
  AddRingSector(burstObject, std::make_shared<Material>("Burst"), FULL_RING, BURST_WIDTH);
  if (auto* mesh = burstObject.GetComponent<BuildCircleMesh>()) mesh->innerRadius = BOARD_RADIUS - BURST_WIDTH;
  CleanDropPulse* burst = &burstObject.AddComponentWith<CleanDropPulse>([](CleanDropPulse& p) {
    p.seconds = BURST_SECONDS;
    p.spread = BURST_SPREAD;
    p.color = BADGE_COLOR;
  });
  burstObject.SetActive(false);
  ui->newBestListeners.push_back([burst] { burst->PlayAt(BURST_FROM_SCALE); });
}

// The full-screen controls come first, so every visible control lies above them; each screen
// wires its own.
GameScene::TapAreas GameScene::BuildTapAreas(GameObject& canvasObject) {
  Scene& s = engine.scene;
  TapAreas areas;
  areas.startGame = &Cover(s, canvasObject, "startGameButton");
  areas.restart = &Cover(s, canvasObject, "restartButton");
  areas.continueLarge = &Element(s, canvasObject, "continueLargeButton", Anchor::Centre, 0, CENTRE_Y, CONTINUE_AREA,
                                 CONTINUE_AREA);
  return areas;
}

MainMenuElements GameScene::BuildMainMenu(GameObject& canvasObject, GameObject& startGame) {
  Scene& s = engine.scene;
  GameController* game = controller;
  MainMenuElements m;
  AddButton(startGame, [game] { game->MainMenuPlay(); });
  m.startGameButton = &startGame;

  GameObject& title = Element(s, *menuLayer, "mainMenuTitle", Anchor::Top, 0, TITLE_Y, TITLE_WIDTH, TITLE_HEIGHT);
  m.mainMenuTitle = &AddText(title, TITLE_TEXT, TITLE_SIZE, TEXT_COLOR);
  title.AddComponentWith<SinusWiggle>([](SinusWiggle& w) {
    w.animate = true;
    w.multiplier = TITLE_WIGGLE_DEGREES;
  });
  GameObject& best = Element(s, *menuLayer, "mainMenuBest", Anchor::Top, 0, MENU_BEST_Y, LABEL_WIDTH, LABEL_HEIGHT);
  m.mainMenuBest = &AddText(best, "BEST 0", MENU_BEST_SIZE, HINT_COLOR);
  GameObject& play = Element(s, canvasObject, "playButton", Anchor::Centre, 0, CENTRE_Y, PLAY_BUTTON_SIZE, PLAY_BUTTON_SIZE);
  m.playButton = &AddImage(play, sprites::PlayButton());
  AddButton(play, [game] { game->MainMenuPlay(); });

  controls["startGameButton"] = &startGame;
  controls["playButton"] = &play;
  Hide({&startGame, &title, &best, &play});
  return m;
}

// The score pops inside a holder of its own, so the HUD's scale tween and the pop never write
// the same scale; the holder's group lets the score give way to game over's.
HudElements GameScene::BuildHud(GameObject& canvasObject) {
  Scene& s = engine.scene;
  HudElements h;
  GameObject& holder = Element(s, canvasObject, "scoreHolder", Anchor::Top, 0, SCORE_Y, SCORE_WIDTH, SCORE_HEIGHT);
  GameObject& score = Cover(s, holder, "scoreText");
  h.scoreText = &AddText(score, "0", SCORE_SIZE, TEXT_COLOR);
  holder.AddComponent<ScorePop>().score = h.scoreText;
  hudLayer = &holder.AddComponent<CanvasGroup>();
  Hide({&score});
  return h;
}

// On the menu's layer (it gives way to the tutorial the same way): the round's score as the
// hero in the board's empty centre, its caption (or the new best's badge) above it and the best
// score below, the restart hint under the board. Its sound panel is the bottom row's.
GameOverElements GameScene::BuildGameOver(GameObject& restart) {
  Scene& s = engine.scene;
  GameController* game = controller;
  GameOverElements g;
  AddButton(restart, nullptr, false);
  restart.AddComponent<RestartButtonListener>().pointerDownEvent.push_back([game] { game->RestartGamePressed(); });
  // It turns on in the frame of a miss: a tap meant for the board a few frames late must not
  // restart the round.
  restart.AddComponent<PressGuard>();
  g.restartButton = &restart;

  GameObject& hero = Element(s, *menuLayer, "gameOverScore", Anchor::Centre, 0, CENTRE_Y, HERO_WIDTH, HERO_HEIGHT);
  g.heroScore = &AddText(hero, "0", HERO_SIZE, TEXT_COLOR);
  GameObject& label = Element(s, *menuLayer, "scoreLabel", Anchor::Centre, 0, HERO_CAPTION_Y, LABEL_WIDTH, LABEL_HEIGHT);
  g.scoreLabel = &AddText(label, SCORE_LABEL_TEXT, LABEL_SIZE, HINT_COLOR);
  GameObject& best = Element(s, *menuLayer, "gameOverTopScore", Anchor::Centre, 0, HERO_BEST_Y, BEST_WIDTH, BEST_HEIGHT);
  g.gameOverTopScore = &AddText(best, "BEST 0", BEST_SIZE, HINT_COLOR);
  GameObject& badge = Element(s, *menuLayer, "newBestBadge", Anchor::Centre, 0, HERO_CAPTION_Y, BADGE_WIDTH, BADGE_HEIGHT);
  g.newBestBadge = &AddImage(badge, sprites::Pill(BADGE_WIDTH / BADGE_HEIGHT), BADGE_COLOR);
  UiText& newBest = FadingLabel(s, badge, "newBestLabel", *g.newBestBadge, NEW_BEST_TEXT, BADGE_TEXT_SIZE,
                                BUTTON_TEXT_COLOR);
  // A game over shows one caption or the other, whichever the launch's first game over did not
  // show would be rendered in the middle of play: both are rendered ahead.
  if (engine.ui) {
    engine.ui->RenderAhead(g.scoreLabel->Owner());
    engine.ui->RenderAhead(newBest.Owner());
  }
  GameObject& hint = Element(s, *menuLayer, "restartText", Anchor::Centre, 0, RESTART_HINT_Y, RESTART_HINT_WIDTH, HINT_HEIGHT);
  g.restartText = &AddText(hint, RESTART_TEXT, HINT_SIZE, HINT_COLOR, false);
  // The HUD's small number gives way to the hero while this screen shows it.
  hudLayer->Owner().AddComponentWith<GiveWay>([&](GiveWay& w) {
    w.group = hudLayer;
    w.incoming = g.heroScore;
  });

  controls["restartButton"] = &restart;
  Hide({&restart, &hero, &label, &best, &badge, &hint});
  return g;
}

// The question, the round's score, the digit inside its draining ring, the continue button and
// the way to say no, on a layer that gives way to the game-over screen as it fades in over them
// (the title over the question, the hint and buttons under the disc).
ContinueElements GameScene::BuildContinue(GameObject& canvasObject, GameObject& continueLarge) {
  Scene& s = engine.scene;
  GameUI* screens = ui;
  GameController* game = controller;
  ContinueElements c;
  AddButton(continueLarge, [screens] { screens->ContinueClicked(); });
  // It turns on in the frame of a miss: a tap meant for the board a few frames late must not
  // take the continue.
  continueLarge.AddComponent<PressGuard>();
  c.continueLargeButton = &continueLarge;

  GameObject& layer = Cover(s, canvasObject, "continueLayer");
  auto& layerGroup = layer.AddComponent<CanvasGroup>();
  layer.AddComponentWith<GiveWay>([&](GiveWay& w) {
    w.group = &layerGroup;
    w.incoming = ui->mainMenuElements.mainMenuTitle;
  });

  GameObject& title = Element(s, layer, "continueTitle", Anchor::Top, 0, TITLE_Y, TITLE_WIDTH, TITLE_HEIGHT);
  c.continueTitle = &AddText(title, CONTINUE_QUESTION_TEXT, CONTINUE_TITLE_SIZE, TEXT_COLOR);
  GameObject& score = Element(s, layer, "continueScore", Anchor::Top, 0, SCORE_Y, LABEL_WIDTH, LABEL_HEIGHT);
  c.continueScore = &AddText(score, "SCORE 0", LABEL_SIZE, HINT_COLOR);
  GameObject& ring = Element(s, layer, "continueRing", Anchor::Centre, 0, CENTRE_Y, COUNTDOWN_RING_SIZE, COUNTDOWN_RING_SIZE);
  c.continueRing = &AddImage(ring, sprites::CountdownRing(1.0f), TEXT_COLOR);
  GameObject& timer = Element(s, layer, "timerText", Anchor::Centre, 0, CENTRE_Y, TIMER_WIDTH, TIMER_HEIGHT);
  c.timerText = &AddText(timer, "5", TIMER_SIZE, TEXT_COLOR);
  ring.AddComponentWith<CountdownRingFill>([&](CountdownRingFill& f) {
    f.digits = c.timerText;
    f.ring = c.continueRing;
    f.stepSeconds = GameUI::TIMER_STEP_SECONDS;
  });
  GameObject& button = Element(s, layer, "continueButton", Anchor::Centre, 0, CONTINUE_Y, CONTINUE_WIDTH, CONTINUE_HEIGHT);
  c.continueButton = &AddImage(button, sprites::Pill(CONTINUE_WIDTH / CONTINUE_HEIGHT), TEXT_COLOR);
  AddButton(button, [screens] { screens->ContinueClicked(); });
  AddText(Cover(s, button, "continueLabel"), CONTINUE_TEXT, CONTINUE_TEXT_SIZE, BUTTON_TEXT_COLOR);
  GameObject& no = Element(s, layer, "continueNoButton", Anchor::Centre, 0, CONTINUE_NO_Y, NO_BUTTON_WIDTH, NO_BUTTON_HEIGHT);
  c.continueNoButton = &AddImage(no, sprites::Pill(NO_BUTTON_WIDTH / NO_BUTTON_HEIGHT), SOFT_BUTTON_COLOR);
  AddButton(no, [game] { game->DeclineContinue(); });
  FadingLabel(s, no, "continueNoLabel", *c.continueNoButton, CONTINUE_NO_TEXT, NO_BUTTON_TEXT_SIZE, TEXT_COLOR);
  ui->continueDecisionEvent.AddListener([game](bool value) { game->ContinueAction(value); });

  controls["continueLargeButton"] = &continueLarge;
  controls["continueButton"] = &button;
  controls["continueNoButton"] = &no;
  Hide({&continueLarge, &title, &score, &ring, &timer, &button, &no});
  return c;
}

// The tutorial's title, its one line of text under the board and the press hint on the board.
TutorialElements GameScene::BuildTutorial(GameObject& canvasObject) {
  Scene& s = engine.scene;
  TutorialElements t;
  GameObject& title = Element(s, canvasObject, "helpTitle", Anchor::Top, 0, HELP_TITLE_Y, TITLE_WIDTH, TITLE_HEIGHT);
  t.helpTitle = &AddText(title, HELP_TITLE_TEXT, HELP_TITLE_SIZE, TEXT_COLOR);
  GameObject& line = Element(s, canvasObject, "helpText", Anchor::Centre, 0, HELP_TEXT_Y, HELP_TEXT_WIDTH, HELP_LINE_HEIGHT);
  t.helpText = &AddText(line, HELP_LINES[0], HELP_TEXT_SIZE, HINT_COLOR, false);
  GameObject& press = Element(s, canvasObject, "pressImage", Anchor::Centre, 0, CENTRE_Y, PRESS_IMAGE_SIZE, PRESS_IMAGE_SIZE);
  t.pressImage = &AddImage(press, sprites::PressHint(), TEXT_COLOR);
  TutorialCaption* caption = &line.AddComponentWith<TutorialCaption>([&](TutorialCaption& c) {
    c.text = t.helpText;
    c.lines.assign(HELP_LINES.begin(), HELP_LINES.end());
  });
  ui->tutorialStepListeners.push_back([caption](int step) { caption->OnStep(step); });
  menuLayer->AddComponentWith<GiveWay>([&](GiveWay& w) {
    w.group = menuLayer->GetComponent<CanvasGroup>();
    w.incoming = t.helpTitle;
  });

  Hide({&title, &line, &press});
  return t;
}

// The bottom row of four: help on its own, sound in the panel that the menu and game over share;
// the two places between them are laid out with the services.
void GameScene::BuildBottomRow() {
  Scene& s = engine.scene;
  GameUI* screens = ui;
  GameController* game = controller;
  GameObject& help = Element(s, *menuLayer, "helpButton", Anchor::Bottom, HELP_BUTTON_X, BOTTOM_ROW_Y, ROUND_BUTTON_SIZE,
                             ROUND_BUTTON_SIZE);
  UiImage& helpImage = AddImage(help, sprites::RoundOutline(), TEXT_COLOR);
  AddButton(help, [game] { game->PlayTutorialClicked(); });
  FadingLabel(s, help, "helpMark", helpImage, "?", HELP_MARK_SIZE, TEXT_COLOR);
  ui->mainMenuElements.helpButton = &helpImage;

  GameObject& panel = Cover(s, *menuLayer, "menuButtons");
  ui->gameOverElements.menuButtons = &panel.AddComponent<CanvasGroup>();
  GameObject& sound = Element(s, panel, "soundButton", Anchor::Bottom, SOUND_BUTTON_X, BOTTOM_ROW_Y, ROUND_BUTTON_SIZE,
                              ROUND_BUTTON_SIZE);
  ui->soundImage = &AddImage(sound, sprites::SoundOn(), TEXT_COLOR);
  AddButton(sound, [screens] { screens->ToggleSound(); });
  ui->soundSprites = {sprites::SoundOff(), sprites::SoundOn()};

  controls["helpButton"] = &help;
  controls["soundButton"] = &sound;
  Hide({&help, &panel});
}

// Where everything goes on this screen's shape.
void GameScene::LayOutScreens(Canvas& canvas) {
  Scene& s = engine.scene;
  auto& layout = canvas.Owner().AddComponentWith<ScreenLayout>([&](ScreenLayout& l) {
    l.canvas = &canvas;
    l.camera = camera;
    l.boardWorldRadius = BOARD_RADIUS;
  });
  auto owner = [](const Component* c) { return c != nullptr ? &c->Owner() : nullptr; };
  const MainMenuElements& m = ui->mainMenuElements;
  const GameOverElements& g = ui->gameOverElements;
  const ContinueElements& c = ui->continueElements;
  const TutorialElements& t = ui->tutorialElements;
  LayoutParts parts;
  parts.title = owner(m.mainMenuTitle);
  parts.menuBest = owner(m.mainMenuBest);
  parts.score = &hudLayer->Owner();
  parts.hero = owner(g.heroScore);
  parts.scoreLabel = owner(g.scoreLabel);
  parts.best = owner(g.gameOverTopScore);
  parts.badge = owner(g.newBestBadge);
  parts.restartHint = owner(g.restartText);
  parts.continueTitle = owner(c.continueTitle);
  parts.continueScore = owner(c.continueScore);
  parts.continueButton = owner(c.continueButton);
  parts.continueNo = owner(c.continueNoButton);
  parts.helpTitle = owner(t.helpTitle);
  parts.helpText = t.helpText;
  parts.centred = {owner(m.playButton), owner(c.continueRing), owner(c.timerText), owner(t.pressImage),
                   c.continueLargeButton};
  parts.row = {Control("helpButton"), Control("leaderboardButton"), Control("likeButton"), Control("soundButton")};
  parts.rowShare = Control("shareButton");
  parts.exit = Control("exitButton");
  for (const char* name : {"likeNo", "likeYes", "rateNo", "rateYes", "exitRateYes", "exitRateNo", "exitStore", "exitQuit"})
    parts.cardButtons.push_back(Control(name));
  parts.boardCard = Named(s, "leaderboardCard");
  parts.boardTitle = Named(s, "leaderboardTitle");
  parts.boardSubtitle = Named(s, "leaderboardSubtitle");
  parts.boardRule = Named(s, "leaderboardRule");
  parts.boardEmpty = Named(s, "leaderboardEmpty");
  parts.boardClose = Control("leaderboardClose");
  for (int i = 1; i <= LEADERBOARD_ROWS; ++i) parts.boardRows.push_back(Named(s, "leaderboardRow" + std::to_string(i)));
  LayOut(layout, parts);
  LayOutOnlineBoard(layout);
  BuildWatchButtons(layout, ui->gameOverElements.menuButtons->Owner(), *ui->hudElements.scoreText);
}

}  // namespace ovl
