#pragma once
// Places the screens' elements around the board on every window shape. The canvas keeps its
// texts at a comfortable size (Canvas::ScaleFactor); the board's size comes from the camera.
// This lays each element out from where the board lies on the canvas: on a tall screen the
// texts stack above and below the board, on a squarer one they move into the corners, and on a
// wide one into the bands either side of it.

#include <functional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/ui/Ui.h"

namespace ovl {

// Where the board lies on the canvas, in reference units (origin top left, y down).
struct LayoutFrame {
  float width = 1080.0f;   // the canvas
  float height = 1920.0f;
  glm::vec2 centre{540.0f, 960.0f};
  float boardRadius = 494.0f;  // the outer ring at rest, with a small margin

  float BoardTop() const { return centre.y - boardRadius; }
  float BoardBottom() const { return centre.y + boardRadius; }
  float Band() const { return BoardTop(); }               // free height above (and below) the board
  float Side() const { return centre.x - boardRadius; }   // free width left (and right) of it
  // Texts stack above and below the board.
  bool Tall() const { return Band() >= 400.0f; }
  // Texts sit in the bands left and right of the board.
  bool Wide() const { return !Tall() && Side() >= 480.0f; }

  // The frame of a screen of width x height pixels, seen by camera through canvas.
  static LayoutFrame Of(int width, int height, const Canvas& canvas, const Camera& camera, float boardWorldRadius);
};

class ScreenLayout : public Behaviour {
 public:
  Canvas* canvas = nullptr;
  Camera* camera = nullptr;
  float boardWorldRadius = 36.0f;
  // Each step places some elements for the frame; they run in order whenever the shape changes.
  std::vector<std::function<void(const LayoutFrame&)>> steps;

  void Start() override { Apply(); }
  void Update() override { Apply(); }
  void OnScreenResized() override { Apply(); }
  void Apply();
  const LayoutFrame& Frame() const { return frame; }

  // Centres an element at p (canvas reference units), with size when given.
  static void Place(GameObject& element, glm::vec2 p, glm::vec2 size = {0.0f, 0.0f});

 private:
  LayoutFrame frame;
  int lastWidth = -1;
  int lastHeight = -1;
  float lastOrthographicSize = -1.0f;
};

}  // namespace ovl

namespace ovl {

// The elements the layout moves; any may be missing.
struct LayoutParts {
  GameObject* title = nullptr;
  GameObject* menuBest = nullptr;
  GameObject* score = nullptr;
  GameObject* hero = nullptr;  // the game-over score, in the board's centre
  GameObject* scoreLabel = nullptr;
  GameObject* best = nullptr;
  GameObject* badge = nullptr;
  GameObject* restartHint = nullptr;
  GameObject* continueTitle = nullptr;
  GameObject* continueScore = nullptr;
  GameObject* continueButton = nullptr;
  GameObject* continueNo = nullptr;
  GameObject* helpTitle = nullptr;
  UiText* helpText = nullptr;
  std::vector<GameObject*> centred;  // on the board's centre
  std::vector<GameObject*> row;      // the four round buttons, left to right
  GameObject* rowShare = nullptr;    // takes the third place on game over
  GameObject* exit = nullptr;
  std::vector<GameObject*> cardButtons;  // the prompts' buttons: at least a finger high
  // The leaderboard's card and what is on it: it fits the screen's height.
  GameObject* boardCard = nullptr;
  GameObject* boardTitle = nullptr;
  GameObject* boardSubtitle = nullptr;
  GameObject* boardRule = nullptr;
  GameObject* boardEmpty = nullptr;
  GameObject* boardClose = nullptr;
  std::vector<GameObject*> boardRows;
};

// Every shape keeps this clear of the screen's edges (of its short side), where a phone's
// status and gesture bars and rounded corners are.
inline constexpr float EDGE_MARGIN = 0.05f;
// The smallest control, of the short side: the common touch target of 48 dp on the narrowest
// common phone, whose short side is 360 dp (a 390 or 411 dp phone gets a little more). Taken of
// 352 rather than 360 so that a control's rounding to whole pixels never leaves it under 48.
inline constexpr float MIN_CONTROL = 48.0f / 352.0f;
// The game-over score and what is above and below it stay this close to the board's centre (of
// its radius), inside its inner rings, which are the darkest.
inline constexpr float CENTRE_STACK_RADIUS = 0.62f;

// Adds the steps that place parts on every shape.
void LayOut(ScreenLayout& layout, const LayoutParts& parts);

}  // namespace ovl
