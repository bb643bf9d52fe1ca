// The online board on the leaderboard's card: three tabs, the player's line with the spinner at
// its end, the top ten and the rows around the player (each row a control that watches its
// round), the name field with its save control and note; and, on game over, the line that says
// where the round placed ("#12 today") once the service has answered.

#include <algorithm>
#include <string>

#include "app/GameScene.h"
#include "app/SceneLayout.h"
#include "app/SceneOnlineBoard.h"
#include "app/SceneParts.h"
#include "app/SceneValues.h"
#include "app/Sprites.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiTextField.h"
#include "platform/LocalGameServices.h"
#include "platform/OnlineBoard.h"
#include "platform/Platform.h"
#include "ui/GameUI.h"
#include "ui/LeaderboardOverlay.h"

namespace ovl {

void BoardBackKey::Update() {
  Engine& engine = Engine::Current();
  if (overlay == nullptr || overlay->Actions() == nullptr || !overlay->IsShowing() || !engine.input.backDown) return;
  if (overlay->TakeBack()) engine.input.backDown = false;
}

namespace {

// "#12 today", "#3 this week", "#40 of all time".
std::string PlaceText(const RoundPlace& place) {
  static constexpr const char* SPANS[] = {" today", " this week", " of all time"};
  // Piece by piece: g++ 12 warns falsely about a chain of string temporaries.
  std::string text = "#";
  text += std::to_string(place.rank);
  text += SPANS[std::min<std::size_t>(static_cast<std::size_t>(place.span), 2)];
  return text;
}

// Shows the place while game over is up and the service has answered for the round; it fades
// with the best score above it.
class RoundPlaceLine : public Behaviour {
 public:
  const GameScene* scene = nullptr;
  UiText* line = nullptr;
  const UiText* best = nullptr;

  void Update() override {
    const OnlineBoardActions* actions = scene->OnlineActions();
    std::optional<RoundPlace> asked;
    if (actions != nullptr) asked = actions->LastRoundPlace();
    const bool show = asked.has_value() && scene->Ui().ShowsGameOver() && best->Owner().ActiveSelf();
    if (line->Owner().ActiveSelf() != show) line->Owner().SetActive(show);
    if (!show) return;
    const RoundPlace place = *asked;
    if (!shown || shown->rank != place.rank || shown->span != place.span) {
      line->SetText(PlaceText(place));
      shown = place;
    }
    line->color.a = best->color.a;
  }

 private:
  std::optional<RoundPlace> shown;
};

UiText& Label(Scene& s, GameObject& on, const std::string& name, std::string_view text, float size, Color color) {
  GameObject& o = Element(s, on, name, Anchor::Stretch, 0, 0, 0, 0);
  return AddText(o, text, size, color);
}

}  // namespace

void GameScene::BuildOnlineBoard(GameObject& card, LeaderboardOverlay& overlay) {
  using namespace scene;
  Scene& s = engine.scene;
  LeaderboardOverlay* board = &overlay;
  OnlineBoardParts& p = overlay.online;
  GameObject& root = Element(s, card, "onlineBoard", Anchor::Stretch, 0, 0, 0, 0);
  p.root = &root;
  p.rowColor = TEXT_COLOR;
  p.ownColor = LEADERBOARD_FIRST;
  p.chosenTab = TEXT_COLOR;
  p.otherTab = SOFT_BUTTON_COLOR;
  p.chosenLabel = BUTTON_TEXT_COLOR;
  p.otherLabel = TEXT_COLOR;

  static constexpr const char* TAB_NAMES[] = {"leaderboardTabToday", "leaderboardTabWeek", "leaderboardTabAll"};
  for (std::size_t i = 0; i < BOARD_SPANS; ++i) {
    GameObject& tab = Element(s, root, TAB_NAMES[i], Anchor::Top, 0, 0, 240, 110);
    p.tabImages[i] = &AddImage(tab, sprites::Panel(240.0f / 110.0f, 0.5f), SOFT_BUTTON_COLOR);
    const BoardSpan span = static_cast<BoardSpan>(i);
    AddButton(tab, [board, span] { board->ChooseTab(span); });
    p.tabLabels[i] = &Label(s, tab, std::string(TAB_NAMES[i]) + "Label", BOARD_TAB_TEXTS[i], 40.0f, TEXT_COLOR);
    p.tabs[i] = &tab;
    controls[TAB_NAMES[i]] = &tab;
  }

  GameObject& own = Element(s, root, "leaderboardOwn", Anchor::Top, 0, 0, 600, 56);
  p.own = &AddText(own, "", 42.0f, LEADERBOARD_FIRST);
  GameObject& spinner = Element(s, root, "leaderboardSpinner", Anchor::Top, 0, 0, 56, 56);
  for (int i = 0; i < BOARD_SPINNER_STEPS; ++i)
    p.spinnerFrames.push_back(sprites::Spinner(static_cast<float>(i) / static_cast<float>(BOARD_SPINNER_STEPS)));
  p.spinner = &AddImage(spinner, p.spinnerFrames.front(), TEXT_COLOR);
  spinner.SetActive(false);
  GameObject& status = Element(s, root, "leaderboardStatus", Anchor::Top, 0, 0, 600, 112);
  p.status = &AddText(status, "", 44.0f, HINT_COLOR, false);
  status.SetActive(false);

  // The rows: the top ten, then the rows around the player; a row is its round's watch control.
  const std::size_t count = LeaderboardOverlay::TOP_ROWS + LeaderboardOverlay::AROUND_ROWS;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string n = std::to_string(i + 1);
    GameObject& row = Element(s, root, "leaderboardWatch" + n, Anchor::Top, 0, 0, 780, 70);
    AddButton(row, [board, i] { board->WatchRow(i); });
    OnlineBoardRow r;
    r.row = &row;
    r.rank = &AddText(Element(s, row, "rank", Anchor::Top, 0, 0, 90, 70), "", 44.0f, TEXT_COLOR);
    r.name = &AddText(Element(s, row, "name", Anchor::Top, 0, 0, 300, 70), "", 42.0f, TEXT_COLOR, false);
    r.name->align = TextAlign::Left;
    r.score = &AddText(Element(s, row, "score", Anchor::Top, 0, 0, 170, 70), "", 48.0f, TEXT_COLOR);
    r.score->align = TextAlign::Right;
    r.watch = &AddImage(Element(s, row, "watch", Anchor::Top, 0, 0, 56, 56), sprites::PlayMark(), HINT_COLOR);
    row.SetActive(false);
    p.rows.push_back(r);
    controls["leaderboardWatch" + n] = &row;
  }
  GameObject& gap = Element(s, root, "leaderboardGap", Anchor::Top, 0, 0, 780, 4);
  AddImage(gap, nullptr, Color(HINT_COLOR.r, HINT_COLOR.g, HINT_COLOR.b, 0.35f));
  gap.SetActive(false);
  p.gap = &gap;

  // The display name: a field that takes the keyboard when pressed, and its save control.
  GameObject& field = Element(s, root, "leaderboardNameField", Anchor::Top, 0, 0, 500, 110);
  AddImage(field, sprites::Panel(500.0f / 110.0f, 0.3f), BOARD_FIELD_COLOR);
  GameObject& fieldText = Element(s, field, "leaderboardNameText", Anchor::Stretch, 0, 0, 0, 0);
  if (auto* rt = fieldText.GetComponent<RectTransform>()) rt->sizeDelta = {-48.0f, 0.0f};
  UiText& typed = AddText(fieldText, "", 44.0f, TEXT_COLOR, false);
  typed.align = TextAlign::Left;
  UiTextField& nameField = field.AddComponent<UiTextField>();
  nameField.label = &typed;
  nameField.maxLength = 20;
  nameField.placeholder = std::string(BOARD_NAME_HINT);
  nameField.textColor = TEXT_COLOR;
  nameField.placeholderColor = HINT_COLOR;
  nameField.onSubmit = [board](const std::string&) { board->SaveName(); };
  UiTextField* fieldPtr = &nameField;
  AddButton(field, [fieldPtr] { fieldPtr->Focus(); }, false);
  p.nameField = &nameField;
  controls["leaderboardNameField"] = &field;

  GameObject& save = Element(s, root, "leaderboardNameSave", Anchor::Top, 0, 0, 220, 110);
  UiImage& saveImage = AddImage(save, sprites::Panel(220.0f / 110.0f, 0.5f), TEXT_COLOR);
  (void)saveImage;
  AddButton(save, [board] { board->SaveName(); });
  Label(s, save, "leaderboardNameSaveLabel", BOARD_SAVE_TEXT, 44.0f, BUTTON_TEXT_COLOR);
  p.nameSave = &save;
  controls["leaderboardNameSave"] = &save;

  GameObject& note = Element(s, root, "leaderboardNameNote", Anchor::Top, 0, 0, 600, 44);
  p.nameNote = &AddText(note, "", 34.0f, BOARD_REFUSAL_COLOR, false);
  note.SetActive(false);

  root.SetActive(false);

  // The card and the controls on it drawn at the sizes the layout gave them.
  p.laidOut = [board] {
    const auto reshape = [](GameObject* o, float radius) {
      if (o == nullptr) return;
      auto* rt = o->GetComponent<RectTransform>();
      auto* image = o->GetComponent<UiImage>();
      if (rt == nullptr || image == nullptr || rt->sizeDelta.y <= 0.0f) return;
      image->sprite = sprites::Panel(rt->sizeDelta.x / rt->sizeDelta.y, radius);
    };
    const OnlineBoardParts& parts = board->online;
    if (parts.root != nullptr) reshape(parts.root->Parent(), 0.035f);
    for (GameObject* tab : parts.tabs) reshape(tab, 0.5f);
    reshape(parts.nameSave, 0.5f);
    if (parts.nameField != nullptr) {
      GameObject* fieldObject = &parts.nameField->Owner();
      reshape(fieldObject, 0.3f);
      // A size at which most names fit the field; a longer one shows its end.
      if (auto* rt = fieldObject->GetComponent<RectTransform>(); rt != nullptr && parts.nameField->label != nullptr) {
        const float font = std::clamp((rt->sizeDelta.x - 48.0f) / 11.0f, 30.0f, 44.0f);
        parts.nameField->label->fontSize = font;
        // Room for the caret too, at an ordinary letter's width.
        parts.nameField->visibleCharacters =
            static_cast<std::size_t>(std::max(4.0f, (rt->sizeDelta.x - 48.0f) / (font * 0.6f) - 1.0f));
      }
    }
  };
}

void GameScene::BuildRoundPlace() {
  using namespace scene;
  Scene& s = engine.scene;
  const UiText* best = ui->gameOverElements.gameOverTopScore;
  GameObject& place = Element(s, *menuLayer, "gameOverPlace", Anchor::Centre, 0, HERO_BEST_Y + 90.0f, BEST_WIDTH, 70);
  UiText& line = AddText(place, "", 56.0f, LEADERBOARD_FIRST);
  place.SetActive(false);
  roundPlace = &place;
  ui->Owner().AddComponentWith<RoundPlaceLine>([&](RoundPlaceLine& r) {
    r.scene = this;
    r.line = &line;
    r.best = best;
  });
}

void GameScene::LayOutOnlineBoard(ScreenLayout& layout) {
  LeaderboardOverlay* board = boardOverlay;
  GameObject* place = roundPlace;
  const UiText* best = ui->gameOverElements.gameOverTopScore;
  layout.steps.push_back([board, place, best](const LayoutFrame& f) {
    const float shortSide = std::min(f.width, f.height);
    const float m = EDGE_MARGIN * shortSide;
    // Under the best score, inside the board's inner rings with the rest of the centre stack.
    const float R = f.boardRadius;
    if (place != nullptr) {
      ScreenLayout::Place(*place, {f.centre.x, f.centre.y + 0.47f * R}, {0.6f * R, 0.1f * R});
      if (auto* t = place->GetComponent<UiText>()) t->fontSize = std::min(best != nullptr ? best->fontSize : 56.0f, 0.075f * R);
    }
    if (board == nullptr) return;
    board->SetRoom({f.width - 2.0f * m, f.height - 2.0f * m}, MIN_CONTROL * shortSide);
  });
}

void GameScene::ConnectOnlineBoard(OnlineBoardActions* actions) {
  if (onlineActions != nullptr && onlineActions != actions) onlineActions->playReplay = nullptr;
  onlineActions = actions;
  if (boardOverlay != nullptr) boardOverlay->SetActions(actions);
  // The board is the online one now: the local services, if they are still about, no longer
  // draw on it (nor close it with their back key before the name field has let go).
  if (auto* local = dynamic_cast<LocalGameServices*>(&Platform::GameServices()); local != nullptr && actions != nullptr &&
                                                                                  local->Screen() == boardOverlay)
    local->SetScreen(nullptr);
  if (actions != nullptr) actions->playReplay = [this](std::vector<std::uint8_t> bytes) { WatchFetched(std::move(bytes)); };
}

void GameScene::WatchFetched(std::vector<std::uint8_t> bytes) {
  if (bytes.empty()) return;
  fetchedReplay = std::move(bytes);
  watchRequest = Watch::Online;
}

}  // namespace ovl
