// The watch buttons: the best round from the menu, the round just played from the game-over
// screen. They sit in the group the two screens share, so they fade in and out with the rest of
// the row, at the top right, across from the menu's leave button.

#include <algorithm>

#include "app/GameScene.h"
#include "app/SceneLayout.h"
#include "app/SceneParts.h"
#include "app/SceneValues.h"
#include "app/Sprites.h"
#include "engine/GameObject.h"
#include "engine/ui/Ui.h"
#include "replay/ReplayRecorder.h"
#include "ui/GameUI.h"

namespace ovl {

namespace {

// Shows the menu's button while the menu is the screen the group belongs to and a best round
// exists, and the game-over one while game over is and the last round was recorded. The group
// keeps fading out after its screen has gone: the buttons stay with the screen they came with.
class WatchButtons : public Behaviour {
 public:
  const GameScene* scene = nullptr;
  GameObject* best = nullptr;
  GameObject* last = nullptr;

  void Update() override {
    const GameUI& ui = scene->Ui();
    if (ui.ShowsMainMenu()) onMenu = true;
    if (ui.ShowsGameOver()) onMenu = false;
    const replay::ReplayRecorder* replays = scene->Replays();
    const bool hasBest = replays != nullptr && !replays->BestRoundBytes().empty();
    const bool hasLast = replays != nullptr && !replays->LastRoundBytes().empty();
    if (best->ActiveSelf() != (onMenu && hasBest)) best->SetActive(onMenu && hasBest);
    if (last->ActiveSelf() != (!onMenu && hasLast)) last->SetActive(!onMenu && hasLast);
  }

 private:
  bool onMenu = true;
};

// Gives way to the round's score, which comes into this corner on a squarer screen: the button
// is gone by the time the score shows a third of the way.
class GiveWayToScore : public Behaviour {
 public:
  CanvasGroup* group = nullptr;
  const UiText* score = nullptr;

  void Update() override {
    float shown = score->Owner().ActiveInHierarchy() ? score->color.a : 0.0f;
    for (const GameObject* o = &score->Owner(); o != nullptr; o = o->Parent()) {
      if (const auto* g = o->GetComponent<CanvasGroup>()) shown *= std::clamp(g->alpha, 0.0f, 1.0f);
    }
    group->alpha = std::clamp(1.0f - 3.0f * shown, 0.0f, 1.0f);
  }
};

}  // namespace

std::optional<GameScene::Watch> GameScene::TakeWatchRequest() {
  std::optional<Watch> asked = watchRequest;
  watchRequest.reset();
  return asked;
}

void GameScene::BuildWatchButtons(ScreenLayout& layout, GameObject& menuButtons, const UiText& hudScore) {
  using namespace scene;
  Scene& s = engine.scene;
  GameObject* made[2] = {};
  const std::pair<const char*, Watch> buttons[] = {{"watchBestButton", Watch::Best}, {"watchLastButton", Watch::Last}};
  for (int i = 0; i < 2; ++i) {
    GameObject& button = Element(s, menuButtons, buttons[i].first, Anchor::Top, -EXIT_BUTTON_X, EXIT_BUTTON_Y,
                                 EXIT_BUTTON_SIZE, EXIT_BUTTON_SIZE);
    AddImage(button, sprites::Watch(), TEXT_COLOR);
    const Watch which = buttons[i].second;
    AddButton(button, [this, which] { watchRequest = which; });
    auto& group = button.AddComponent<CanvasGroup>();
    button.AddComponentWith<GiveWayToScore>([&](GiveWayToScore& g) {
      g.group = &group;
      g.score = &hudScore;
    });
    button.SetActive(false);
    controls[buttons[i].first] = &button;
    made[i] = &button;
  }
  // On the screens' object, which is always on: the group is off during play.
  ui->Owner().AddComponentWith<WatchButtons>([&](WatchButtons& w) {
    w.scene = this;
    w.best = made[0];
    w.last = made[1];
  });
  // Top right, as far from the edges as the leave button is at the top left.
  layout.steps.push_back([made](const LayoutFrame& f) {
    const float shortSide = std::min(f.width, f.height);
    const float size = std::max(EXIT_BUTTON_SIZE, MIN_CONTROL * shortSide);
    const float m = EDGE_MARGIN * shortSide;
    for (GameObject* o : made) ScreenLayout::Place(*o, {f.width - m - size * 0.5f, m + size * 0.5f}, {size, size});
  });
}

}  // namespace ovl
