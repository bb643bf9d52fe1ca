// The parts of the scene that reach outside: the platform's services and their per-frame pump,
// the leaderboard, share and like buttons of the bottom row, and the leaderboard screen.

#include <string>

#include "app/GameScene.h"
#include "app/AssetsDir.h"
#include "app/SceneParts.h"
#include "app/SceneValues.h"
#include "app/Sprites.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/ui/Ui.h"
#include "platform/Deployment.h"
#include "data/DataManager.h"
#include "platform/LocalGameServices.h"
#include "platform/OnlineGameServices.h"
#include "platform/Platform.h"
#include "services/ServicesManager.h"
#include "services/ShareHandler.h"
#include "ui/GameUI.h"
#include "ui/LeaderboardOverlay.h"
#include "app/SceneOnlineBoard.h"
#include "platform/OnlineBoard.h"

namespace ovl {

void GameScene::StartPlatform() {
  // The program loads the deployment settings before anything else and stops if they are bad;
  // a scene built without it (a test) takes the build's own file.
  if (!Deployment::Loaded()) {
    if (const Status loaded = Deployment::Load(FindAssetsDir() / "deployment.json"); !loaded) Log::Error(loaded.Error());
  }
  // Whatever the program (or a test) installed stays; otherwise the local headless set.
  if (!Platform::Installed()) Platform::Install(Platform::Local(PlatformKind::Headless));
  // Before every other behaviour, so completions and the leaderboard's back key come first.
  GameObject& platform = engine.scene.CreateObject("Platform");
  platform.AddComponent<PlatformPump>();
  boardBack = &platform.AddComponent<BoardBackKey>();
  // The store links of the prompts go the same way as every other address.
  engine.urlOpener = [](const std::string& url) { Platform::System().View(url); };
}

void GameScene::BuildServiceScreens(GameObject& canvasObject, GameObject& menuButtons) {
  using namespace scene;
  Scene& s = engine.scene;
  GameUI* screens = ui;
  ShareHandler& share = ui->Owner().AddComponent<ShareHandler>();
  ui->shareImageUtils = &share;
  ShareHandler* sharer = &share;

  // The bottom row's two middle places: the leaderboard on both screens, then like on the
  // menu and share on game over, in the same spot.
  GameObject& leaderboard = Element(s, menuButtons, "leaderboardButton", Anchor::Bottom, -ROUND_BUTTON_SPACING * 0.5f,
                                    BOTTOM_ROW_Y, ROUND_BUTTON_SIZE, ROUND_BUTTON_SIZE);
  AddImage(leaderboard, sprites::Leaderboard(), TEXT_COLOR);
  AddButton(leaderboard, [screens] { screens->ShowLeaderboard(); });

  GameObject& like = Element(s, canvasObject, "likeButton", Anchor::Bottom, ROUND_BUTTON_SPACING * 0.5f, BOTTOM_ROW_Y,
                             ROUND_BUTTON_SIZE, ROUND_BUTTON_SIZE);
  UiImage& likeImage = AddImage(like, sprites::Like(), TEXT_COLOR);
  AddButton(like, [sharer] { sharer->LikeApp(); });

  GameObject& shareObject = Element(s, canvasObject, "shareButton", Anchor::Bottom, ROUND_BUTTON_SPACING * 0.5f,
                                    BOTTOM_ROW_Y, ROUND_BUTTON_SIZE, ROUND_BUTTON_SIZE);
  UiImage& shareImage = AddImage(shareObject, sprites::Share(), TEXT_COLOR);
  AddButton(shareObject, [screens] { screens->ShareScreenShot(); });

  like.SetActive(false);
  shareObject.SetActive(false);
  ui->mainMenuElements.likeButton = &likeImage;
  ui->gameOverElements.shareButton = &shareImage;

  // The leaderboard screen, last so it lies above everything; its backdrop takes every press.
  GameObject& overlayObject = Element(s, canvasObject, "leaderboardOverlay", Anchor::Stretch, 0, 0, 0, 0);
  AddImage(overlayObject, nullptr, LEADERBOARD_BACKDROP);
  AddButton(overlayObject, nullptr, false);
  auto& overlay = overlayObject.AddComponent<LeaderboardOverlay>();
  overlay.panel = &overlayObject;
  boardOverlay = &overlay;
  boardBack->overlay = &overlay;

  GameObject& card = Element(s, overlayObject, "leaderboardCard", Anchor::Centre, 0, REFERENCE_HEIGHT * 0.5f,
                             LEADERBOARD_WIDTH, LEADERBOARD_HEIGHT);
  AddImage(card, sprites::Panel(LEADERBOARD_WIDTH / LEADERBOARD_HEIGHT, 0.035f), LEADERBOARD_CARD);
  GameObject& title = Element(s, card, "leaderboardTitle", Anchor::Top, 0, 118, LEADERBOARD_WIDTH - 80, 110);
  AddText(title, LEADERBOARD_TITLE_TEXT, 92.0f, TEXT_COLOR);
  GameObject& subtitle = Element(s, card, "leaderboardSubtitle", Anchor::Top, 0, 205, LEADERBOARD_WIDTH - 80, 56);
  AddText(subtitle, LEADERBOARD_SUBTITLE_TEXT, 40.0f, HINT_COLOR, false);
  GameObject& rule = Element(s, card, "leaderboardRule", Anchor::Top, 0, 262, LEADERBOARD_ROW_WIDTH, 4);
  AddImage(rule, nullptr, Color(HINT_COLOR.r, HINT_COLOR.g, HINT_COLOR.b, 0.35f));
  overlay.localOnly = {&subtitle, &rule};

  const float half = LEADERBOARD_ROW_WIDTH * 0.5f;
  for (int i = 0; i < LEADERBOARD_ROWS; ++i) {
    const float y = LEADERBOARD_FIRST_ROW_Y + LEADERBOARD_ROW_STEP * static_cast<float>(i);
    const std::string n = std::to_string(i + 1);
    GameObject& row = Element(s, card, "leaderboardRow" + n, Anchor::Top, 0, y, LEADERBOARD_ROW_WIDTH, 70);
    const Color rankColor = i == 0 ? LEADERBOARD_FIRST : HINT_COLOR;
    GameObject& rank = Element(s, row, "rank", Anchor::Top, -half + 40.0f, 35, 80, 70);
    LeaderboardRow r;
    r.row = &row;
    r.rank = &AddText(rank, n, 48.0f, rankColor);
    GameObject& value = Element(s, row, "score", Anchor::Top, -half + 130.0f + 150.0f, 35, 300, 70);
    r.score = &AddText(value, "0", 56.0f, i == 0 ? LEADERBOARD_FIRST : TEXT_COLOR);
    r.score->align = TextAlign::Left;
    GameObject& date = Element(s, row, "date", Anchor::Top, half - 170.0f, 35, 340, 70);
    r.date = &AddText(date, "", 40.0f, HINT_COLOR, false);
    r.date->align = TextAlign::Right;
    overlay.rows.push_back(r);
  }
  GameObject& empty = Element(s, card, "leaderboardEmpty", Anchor::Top, 0, 560, LEADERBOARD_ROW_WIDTH, 200);
  overlay.emptyText = &AddText(empty, LEADERBOARD_EMPTY_TEXT, 46.0f, HINT_COLOR, false);

  GameObject& close = Element(s, card, "leaderboardClose", Anchor::Top, 0, LEADERBOARD_HEIGHT - 120.0f,
                              LEADERBOARD_CLOSE_WIDTH, LEADERBOARD_CLOSE_HEIGHT);
  AddImage(close, sprites::Pill(LEADERBOARD_CLOSE_WIDTH / LEADERBOARD_CLOSE_HEIGHT), TEXT_COLOR);
  LeaderboardOverlay* board = &overlay;
  AddButton(close, [board] { board->Hide(); });
  GameObject& closeLabel = Element(s, close, "leaderboardCloseLabel", Anchor::Stretch, 0, 0, 0, 0);
  AddText(closeLabel, LEADERBOARD_CLOSE_TEXT, 56.0f, BUTTON_TEXT_COLOR);
  BuildOnlineBoard(card, overlay);
  BuildRoundPlace();
  overlayObject.SetActive(false);

  // The local services draw their board here; another client brings its own screen.
  if (auto* local = dynamic_cast<LocalGameServices*>(&Platform::GameServices())) local->SetScreen(&overlay);
  // The online client acts on the board's controls and draws on the same overlay; offline it
  // shows this machine's best beside the kept board.
  if (auto* online = dynamic_cast<OnlineGameServices*>(&Platform::GameServices())) {
    ConnectOnlineBoard(online);
    online->SetScreen(&overlay);
    online->SetLocalBest([] { return static_cast<std::int64_t>(DataManager::Instance().TopScore()); });
  }

  controls["leaderboardButton"] = &leaderboard;
  controls["likeButton"] = &like;
  controls["shareButton"] = &shareObject;
  controls["leaderboardClose"] = &close;
}

}  // namespace ovl
