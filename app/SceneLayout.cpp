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

namespace ovl {

namespace {

void PlaceIf(GameObject* o, glm::vec2 p, glm::vec2 size = {0.0f, 0.0f}) {
  if (o != nullptr) ScreenLayout::Place(*o, p, size);
}

void FontSize(GameObject* o, float size) {
  if (o == nullptr) return;
  if (auto* t = o->GetComponent<UiText>()) t->fontSize = size;
}

}  // namespace

void LayOut(ScreenLayout& layout, const LayoutParts& p) {
  using namespace scene;
  layout.steps.push_back([p](const LayoutFrame& f) {
    const float cx = f.centre.x;
    const float cy = f.centre.y;
    const float top = f.BoardTop();
    const float bottom = f.BoardBottom();
    const float band = f.Band();
    for (GameObject* o : p.centred) PlaceIf(o, f.centre);
    PlaceIf(p.exit, {EXIT_BUTTON_SIZE, EXIT_BUTTON_Y});

    const glm::vec2 scoreSize{SCORE_WIDTH, SCORE_HEIGHT};
    const glm::vec2 labelSize{LABEL_WIDTH, LABEL_HEIGHT};
    const glm::vec2 bestSize{BEST_WIDTH, BEST_HEIGHT};
    const glm::vec2 badgeSize{BADGE_WIDTH, BADGE_HEIGHT};
    const glm::vec2 hintSize{1000.0f, HINT_HEIGHT};
    const glm::vec2 titleSize{TITLE_WIDTH, TITLE_HEIGHT};

    if (f.Tall()) {
      // A column: the score and the title above the board, the best score, the hint and the
      // buttons below it.
      const float titleY = top - 135.0f;
      const float scoreY = top - 300.0f;
      for (GameObject* o : {p.title, p.continueTitle, p.helpTitle}) PlaceIf(o, {cx, titleY}, titleSize);
      PlaceIf(p.menuBest, {cx, top - 40.0f}, labelSize);
      PlaceIf(p.continueScore, {cx, top - 40.0f}, labelSize);
      PlaceIf(p.score, {cx, scoreY}, scoreSize);
      PlaceIf(p.scoreLabel, {cx, scoreY - 95.0f}, labelSize);
      PlaceIf(p.best, {cx, bottom + 68.0f}, bestSize);
      FontSize(p.best, BEST_SIZE);
      PlaceIf(p.badge, {cx, bottom + 150.0f}, badgeSize);
      PlaceIf(p.restartHint, {cx, f.height - 242.0f}, hintSize);
      PlaceIf(p.continueButton, {cx, bottom + 110.0f});
      PlaceIf(p.continueNo, {cx, bottom + 250.0f});
      const float rowY = f.height - 115.0f;
      for (std::size_t i = 0; i < p.row.size(); ++i)
        PlaceIf(p.row[i], {cx + (static_cast<float>(i) - 1.5f) * ROUND_BUTTON_SPACING, rowY});
      PlaceIf(p.rowShare, {cx + 0.5f * ROUND_BUTTON_SPACING, rowY});
      if (p.helpText != nullptr) {
        p.helpText->SetText(HELP_TEXT);
        p.helpText->fontSize = HELP_TEXT_SIZE;
        const float room = f.height - bottom;
        PlaceIf(&p.helpText->Owner(), {cx, bottom + room * 0.5f}, {1040.0f, std::min(HELP_TEXT_HEIGHT, room - 30.0f)});
      }
      return;
    }

    // Squarer shapes: the title keeps the band above the board, the hint and the buttons the
    // band below it.
    const float titleY = band * 0.42f;
    for (GameObject* o : {p.title, p.continueTitle, p.helpTitle}) PlaceIf(o, {cx, titleY}, titleSize);
    PlaceIf(p.menuBest, {cx, titleY + 100.0f}, labelSize);

    if (f.Wide()) {
      // Wide: the round's numbers in the band left of the board, the buttons right of it.
      const float left = f.Side() * 0.5f;
      const float right = f.width - f.Side() * 0.5f;
      PlaceIf(p.scoreLabel, {left, cy - 190.0f}, labelSize);
      PlaceIf(p.score, {left, cy - 90.0f}, scoreSize);
      PlaceIf(p.best, {left, cy + 70.0f}, {BEST_WIDE_WIDTH, BEST_HEIGHT});
      FontSize(p.best, BEST_SIZE);
      PlaceIf(p.badge, {left, cy + 160.0f}, badgeSize);
      PlaceIf(p.continueScore, {left, cy}, labelSize);
      PlaceIf(p.continueButton, {right, cy - 60.0f});
      PlaceIf(p.continueNo, {right, cy + 90.0f});
      PlaceIf(p.restartHint, {cx, bottom + band * 0.5f}, hintSize);
      const float half = ROUND_BUTTON_SPACING * 0.5f;
      const glm::vec2 grid[] = {{-half, -half}, {half, -half}, {-half, half}, {half, half}};
      for (std::size_t i = 0; i < p.row.size() && i < 4; ++i) PlaceIf(p.row[i], glm::vec2{right, cy} + grid[i]);
      PlaceIf(p.rowShare, glm::vec2{right, cy} + grid[2]);
      if (p.helpText != nullptr) {
        p.helpText->SetText(HELP_TEXT_NARROW);
        p.helpText->fontSize = HELP_TEXT_NARROW_SIZE;
        PlaceIf(&p.helpText->Owner(), {left, cy}, {std::min(640.0f, f.Side() - 20.0f), 620.0f});
      }
      return;
    }

    // Square: the round's numbers in the two top corners, which the round board leaves free.
    const float cornerX = CORNER_WIDTH * 0.5f + 20.0f;
    PlaceIf(p.scoreLabel, {cornerX, 55.0f}, {CORNER_WIDTH, LABEL_HEIGHT});
    PlaceIf(p.score, {cornerX, 150.0f}, {CORNER_WIDTH, SCORE_HEIGHT});
    PlaceIf(p.best, {f.width - cornerX, 150.0f}, {CORNER_WIDTH, BEST_HEIGHT});
    FontSize(p.best, BEST_CORNER_SIZE);
    PlaceIf(p.badge, {f.width - cornerX, 240.0f}, badgeSize);
    PlaceIf(p.continueScore, {cx, titleY + 100.0f}, labelSize);
    const float rowY = f.height - 100.0f;
    for (std::size_t i = 0; i < p.row.size(); ++i)
      PlaceIf(p.row[i], {cx + (static_cast<float>(i) - 1.5f) * ROUND_BUTTON_SPACING, rowY});
    PlaceIf(p.rowShare, {cx + 0.5f * ROUND_BUTTON_SPACING, rowY});
    PlaceIf(p.restartHint, {cx, bottom + (rowY - ROUND_BUTTON_SIZE * 0.5f - bottom) * 0.5f}, hintSize);
    PlaceIf(p.continueButton, {cx, bottom + CONTINUE_HEIGHT * 0.5f + 25.0f});
    PlaceIf(p.continueNo, {cx, f.height - NO_BUTTON_HEIGHT * 0.5f - 15.0f});
    if (p.helpText != nullptr) {
      p.helpText->SetText(HELP_TEXT_SHORT);
      p.helpText->fontSize = HELP_TEXT_SHORT_SIZE;
      PlaceIf(&p.helpText->Owner(), {cx, bottom + band * 0.5f}, {1300.0f, band - 30.0f});
    }
  });
}

}  // namespace ovl
