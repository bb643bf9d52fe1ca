#include "app/SceneLayout.h"

#include "engine/GameObject.h"
#include "engine/Screen.h"

namespace ovl {

LayoutFrame LayoutFrame::Of(int width, int height, const Canvas& canvas, const Camera& camera, float boardWorldRadius) {
  LayoutFrame f;
  if (width <= 0 || height <= 0 || camera.orthographicSize <= 0.0f) return f;
  const float scale = canvas.ScaleFactor(width, height);
  f.width = static_cast<float>(width) / scale;
  f.height = static_cast<float>(height) / scale;
  f.centre = {f.width * 0.5f, f.height * 0.5f};
  const float pixelsPerUnit = static_cast<float>(height) / (2.0f * camera.orthographicSize);
  // A margin of a fortieth of the radius keeps texts from touching the outer ring.
  f.boardRadius = boardWorldRadius * pixelsPerUnit / scale * 1.025f;
  return f;
}

void ScreenLayout::Apply() {
  if (canvas == nullptr || camera == nullptr) return;
  const int w = Screen::Width();
  const int h = Screen::Height();
  if (w == lastWidth && h == lastHeight && camera->orthographicSize == lastOrthographicSize) return;
  lastWidth = w;
  lastHeight = h;
  lastOrthographicSize = camera->orthographicSize;
  frame = LayoutFrame::Of(w, h, *canvas, *camera, boardWorldRadius);
  for (const auto& step : steps) step(frame);
}

void ScreenLayout::Place(GameObject& element, glm::vec2 p, glm::vec2 size) {
  auto* rt = element.GetComponent<RectTransform>();
  if (rt == nullptr) return;
  rt->anchorMin = rt->anchorMax = {0.0f, 0.0f};
  rt->pivot = {0.5f, 0.5f};
  rt->anchoredPosition = p;
  if (size.x > 0.0f && size.y > 0.0f) rt->sizeDelta = size;
}

}  // namespace ovl

#include "app/SceneValues.h"
#include "app/Sprites.h"

namespace ovl {

namespace {

void PlaceIf(GameObject* o, glm::vec2 p, glm::vec2 size = {0.0f, 0.0f}) {
  if (o != nullptr) ScreenLayout::Place(*o, p, size);
}

// The text of an element, or of its first child (a holder, a pill's label).
UiText* TextOf(GameObject* o) {
  if (o == nullptr) return nullptr;
  if (auto* t = o->GetComponent<UiText>()) return t;
  for (GameObject* child : o->Children()) {
    if (auto* t = child->GetComponent<UiText>()) return t;
  }
  return nullptr;
}

void FontSize(GameObject* o, float size) {
  if (UiText* t = TextOf(o)) t->fontSize = size;
}

// A new size for an element that stays where its anchors put it.
void Resize(GameObject* o, glm::vec2 size) {
  if (o == nullptr) return;
  if (auto* rt = o->GetComponent<RectTransform>()) rt->sizeDelta = size;
}

// A capsule button keeps round ends at any size.
void PillSprite(GameObject* o, glm::vec2 size) {
  if (o == nullptr) return;
  if (auto* image = o->GetComponent<UiImage>()) image->sprite = sprites::Pill(size.x / size.y);
}

}  // namespace

void LayOut(ScreenLayout& layout, const LayoutParts& p) {
  using namespace scene;
  layout.steps.push_back([p](const LayoutFrame& f) {
    const float W = f.width;
    const float H = f.height;
    const float cx = f.centre.x;
    const float cy = f.centre.y;
    const float R = f.boardRadius;
    const float top = f.BoardTop();
    const float bottom = f.BoardBottom();
    const float shortSide = std::min(W, H);
    const float m = EDGE_MARGIN * shortSide;
    const float finger = MIN_CONTROL * shortSide;
    constexpr float GAP = 12.0f;
    for (GameObject* o : p.centred) PlaceIf(o, f.centre);

    // Controls at least a finger wide and high.
    const float roundSize = std::max(ROUND_BUTTON_SIZE, finger);
    const float spacing = std::max(ROUND_BUTTON_SPACING, roundSize + 24.0f);
    const float exitSize = std::max(EXIT_BUTTON_SIZE, finger);
    const float continueHeight = std::max(CONTINUE_HEIGHT, finger);
    const float noHeight = std::max(NO_BUTTON_HEIGHT, finger);
    PlaceIf(p.exit, {m + exitSize * 0.5f, m + exitSize * 0.5f}, {exitSize, exitSize});
    for (GameObject* o : p.row) Resize(o, {roundSize, roundSize});
    Resize(p.rowShare, {roundSize, roundSize});
    for (GameObject* o : p.cardButtons) {
      const glm::vec2 size{CARD_BUTTON_WIDTH, std::max(CARD_BUTTON_HEIGHT, finger)};
      Resize(o, size);
      if (o != nullptr) {
        if (auto* image = o->GetComponent<UiImage>()) image->sprite = sprites::Panel(size.x / size.y, 0.5f);
      }
    }

    // Game over: the round's score in the board's empty centre, its caption or the new best's
    // badge above, the best below; all of it within CENTRE_STACK_RADIUS of the centre.
    PlaceIf(p.hero, {cx, cy + 0.02f * R}, {1.0f * R, 0.5f * R});
    FontSize(p.hero, 0.46f * R);
    const float stackFont = std::min(LABEL_SIZE, 0.095f * R);
    PlaceIf(p.scoreLabel, {cx, cy - 0.34f * R}, {0.8f * R, 0.12f * R});
    FontSize(p.scoreLabel, stackFont);
    PlaceIf(p.best, {cx, cy + 0.34f * R}, {0.8f * R, 0.12f * R});
    FontSize(p.best, stackFont);
    const glm::vec2 badgeSize{0.6f * R, 0.13f * R};
    PlaceIf(p.badge, {cx, cy - 0.34f * R}, badgeSize);
    PillSprite(p.badge, badgeSize);
    FontSize(p.badge, std::min(BADGE_TEXT_SIZE, 0.08f * R));

    const glm::vec2 titleSize{TITLE_WIDTH, TITLE_HEIGHT};
    const glm::vec2 labelSize{LABEL_WIDTH, LABEL_HEIGHT};
    const glm::vec2 hintSize{std::min(HINT_WIDTH, W - 2.0f * m), HINT_HEIGHT};
    const glm::vec2 lineSize{W - 2.0f * m, HELP_LINE_HEIGHT};
    if (p.helpText != nullptr) p.helpText->fontSize = HELP_TEXT_SIZE;
    auto rowAt = [&](float y) {
      for (std::size_t i = 0; i < p.row.size(); ++i)
        PlaceIf(p.row[i], {cx + (static_cast<float>(i) - 1.5f) * spacing, y});
      PlaceIf(p.rowShare, {cx + 0.5f * spacing, y});
    };
    auto continueStack = [&](float x, float y, float width) {
      // CONTINUE above NO THANKS, centred on (x, y).
      const glm::vec2 yes{std::min(CONTINUE_WIDTH, width), continueHeight};
      const glm::vec2 no{std::min(NO_BUTTON_WIDTH, width), noHeight};
      const float stack = yes.y + GAP + no.y;
      PlaceIf(p.continueButton, {x, y - stack * 0.5f + yes.y * 0.5f}, yes);
      PillSprite(p.continueButton, yes);
      // A narrower pill keeps its word clear of the round ends.
      FontSize(p.continueButton, CONTINUE_TEXT_SIZE * std::min(1.0f, (yes.x - 60.0f) / (CONTINUE_WIDTH - 60.0f)));
      PlaceIf(p.continueNo, {x, y + stack * 0.5f - no.y * 0.5f}, no);
      PillSprite(p.continueNo, no);
    };

    // The leaderboard's card fits the screen's height: its rows close up, its header and its
    // close control keep their size.
    if (p.boardCard != nullptr) {
      const glm::vec2 card{std::min(LEADERBOARD_WIDTH, W - 2.0f * m), std::min(LEADERBOARD_HEIGHT, H - 2.0f * m)};
      PlaceIf(p.boardCard, f.centre, card);
      if (auto* image = p.boardCard->GetComponent<UiImage>()) image->sprite = sprites::Panel(card.x / card.y, 0.035f);
      const glm::vec2 close{LEADERBOARD_CLOSE_WIDTH, std::max(LEADERBOARD_CLOSE_HEIGHT, finger)};
      const float closeY = card.y - 40.0f - close.y * 0.5f;
      auto topAt = [](GameObject* o, float y) {
        if (o == nullptr) return;
        if (auto* rt = o->GetComponent<RectTransform>()) rt->anchoredPosition.y = y;
      };
      topAt(p.boardClose, closeY);
      Resize(p.boardClose, close);
      PillSprite(p.boardClose, close);
      const float lastRow = closeY - close.y * 0.5f - 30.0f - 35.0f;
      const float step = std::min(LEADERBOARD_ROW_STEP, (lastRow - LEADERBOARD_FIRST_ROW_Y) / 9.0f);
      const float k = step / LEADERBOARD_ROW_STEP;
      for (std::size_t i = 0; i < p.boardRows.size(); ++i) {
        topAt(p.boardRows[i], LEADERBOARD_FIRST_ROW_Y + step * static_cast<float>(i));
        if (p.boardRows[i] != nullptr) p.boardRows[i]->SetLocalScale({k, k, 1.0f});
      }
      topAt(p.boardEmpty, 0.5f * (LEADERBOARD_FIRST_ROW_Y + lastRow));
    }

    const float upperRow = std::max(SCORE_HEIGHT, exitSize);
    const float titleBlock = TITLE_HEIGHT + 8.0f + LABEL_HEIGHT;
    const float needTop = m + upperRow + GAP + titleBlock + GAP;
    const float needBottom = GAP + continueHeight + GAP + noHeight + GAP + m;
    const bool tall = top >= needTop && H - bottom >= needBottom;
    const float sideRoom = cx - R - m;  // free width beside the board
    const bool wide = !tall && sideRoom >= WIDE_COLUMN;

    if (tall) {
      // A column: the score at the top, the title and a short line between it and the board;
      // under the board the offer's buttons, or the hint over the row of buttons.
      PlaceIf(p.score, {cx, m + upperRow * 0.5f}, {SCORE_WIDTH, SCORE_HEIGHT});
      FontSize(p.score, SCORE_SIZE);
      const float freeTop = m + upperRow + GAP;
      const float blockTop = freeTop + (top - GAP - freeTop - titleBlock) * 0.5f;
      const float titleY = blockTop + TITLE_HEIGHT * 0.5f;
      const float labelY = blockTop + TITLE_HEIGHT + 8.0f + LABEL_HEIGHT * 0.5f;
      for (GameObject* o : {p.title, p.continueTitle, p.helpTitle}) PlaceIf(o, {cx, titleY}, titleSize);
      PlaceIf(p.menuBest, {cx, labelY}, labelSize);
      PlaceIf(p.continueScore, {cx, labelY}, labelSize);
      const float rowY = H - m - roundSize * 0.5f;
      rowAt(rowY);
      PlaceIf(p.restartHint, {cx, 0.5f * (bottom + rowY - roundSize * 0.5f)}, hintSize);
      continueStack(cx, 0.5f * (bottom + H - m), W - 2.0f * m);
      if (p.helpText != nullptr) PlaceIf(&p.helpText->Owner(), {cx, 0.5f * (bottom + H - m)}, lineSize);
      return;
    }

    if (wide) {
      // Wide: the title above the board, the hint and the tutorial's line below it, the round's
      // numbers in the band to its left, the buttons and the offer in the band to its right.
      const float titleY = 0.5f * (m + top);
      for (GameObject* o : {p.title, p.continueTitle, p.helpTitle}) PlaceIf(o, {cx, titleY}, titleSize);
      const float left = 0.5f * (m + cx - R);
      const float right = W - left;
      const float column = sideRoom - GAP;
      PlaceIf(p.score, {left, cy}, {std::min(SCORE_WIDTH, column), SCORE_HEIGHT});
      FontSize(p.score, SCORE_SIZE);
      // The menu's best under the score's place and the offer's score over it: the score pops in
      // while either of them still fades out.
      const float beside = SCORE_HEIGHT * 0.5f + GAP + LABEL_HEIGHT * 0.5f;
      PlaceIf(p.menuBest, {left, cy + beside}, {std::min(LABEL_WIDTH, column), LABEL_HEIGHT});
      PlaceIf(p.continueScore, {left, cy - beside}, {std::min(LABEL_WIDTH, column), LABEL_HEIGHT});
      const float half = spacing * 0.5f;
      const glm::vec2 grid[] = {{-half, -half}, {half, -half}, {-half, half}, {half, half}};
      for (std::size_t i = 0; i < p.row.size() && i < 4; ++i) PlaceIf(p.row[i], glm::vec2{right, cy} + grid[i]);
      PlaceIf(p.rowShare, glm::vec2{right, cy} + grid[2]);
      continueStack(right, cy, column);
      const float lowY = 0.5f * (bottom + H - m);
      PlaceIf(p.restartHint, {cx, lowY}, hintSize);
      if (p.helpText != nullptr) PlaceIf(&p.helpText->Owner(), {cx, lowY}, lineSize);
      return;
    }

    // Squarer shapes: the title and a short line under it (the menu's best, the offer's score or
    // the restart hint) in the band above the board, the score in the top right corner, the
    // buttons (or the offer's two, side by side) in the band below it.
    const float blockTop = m + (top - m - titleBlock) * 0.5f;
    const float titleY = blockTop + TITLE_HEIGHT * 0.5f;
    const float labelY = blockTop + TITLE_HEIGHT + 8.0f + LABEL_HEIGHT * 0.5f;
    for (GameObject* o : {p.title, p.continueTitle, p.helpTitle}) PlaceIf(o, {cx, titleY}, titleSize);
    PlaceIf(p.menuBest, {cx, labelY}, labelSize);
    PlaceIf(p.continueScore, {cx, labelY}, labelSize);
    PlaceIf(p.restartHint, {cx, labelY}, hintSize);
    const float corner = std::min(SCORE_WIDTH, W * 0.5f - TITLE_WIDTH * 0.5f - m - GAP);
    PlaceIf(p.score, {W - m - corner * 0.5f, m + SCORE_HEIGHT * 0.5f}, {corner, SCORE_HEIGHT});
    // Room for three digits (each about 0.65 of the size) in the corner's width.
    FontSize(p.score, std::min(SCORE_SIZE, corner / 2.0f));
    const float lowY = 0.5f * (bottom + H - m);
    rowAt(std::max(lowY, H - m - roundSize * 0.5f - GAP));
    const glm::vec2 yes{CONTINUE_WIDTH, continueHeight};
    const glm::vec2 no{NO_BUTTON_WIDTH, noHeight};
    const float pair = no.x + 2.0f * GAP + yes.x;
    PlaceIf(p.continueNo, {cx - pair * 0.5f + no.x * 0.5f, lowY}, no);
    PillSprite(p.continueNo, no);
    PlaceIf(p.continueButton, {cx + pair * 0.5f - yes.x * 0.5f, lowY}, yes);
    PillSprite(p.continueButton, yes);
    FontSize(p.continueButton, CONTINUE_TEXT_SIZE);
    if (p.helpText != nullptr) PlaceIf(&p.helpText->Owner(), {cx, lowY}, lineSize);
  });
}

}  // namespace ovl
