#pragma once
// Lays out the canvases, sends the primary pointer to buttons (topmost first) and draws the UI.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <functional>
#include <vector>

#include "engine/Input.h"
#include "engine/Feather.h"
#include "engine/SharedEdges.h"
#include "engine/ui/Ui.h"

namespace ovl {

class Scene;
class GameObject;

// Reference units of an element to pixels: offset + scale * p.
struct UiXform {
  glm::vec2 offset{0.0f};
  glm::vec2 scale{1.0f};
  glm::vec2 Apply(glm::vec2 p) const { return offset + scale * p; }
};

class UiSystem {
 public:
  explicit UiSystem(Scene& scene);

  void SetScreenSize(int width, int height);
  int ScreenWidth() const { return screenWidth; }
  int ScreenHeight() const { return screenHeight; }

  // Delivers this frame's pointer to the buttons and reports what it was over.
  void ProcessPointer(const FrameInput& input, UiPointerState& state);

  // Rectangle of an element on screen, in pixels, with its scale applied.
  UiRect ScreenRect(const GameObject& element) const;
  // The topmost interactive button under a pixel, or null. A finger's press (not named) passes
  // over a button that takes no presses yet.
  UiButton* HitTest(glm::vec2 pixel, bool named = true) const;
  GameObject* Selected() const { return selected; }

  // Appends the UI's draw calls in order; texts are drawn through the backend's textures.
  void Draw(RenderBackend& backend);

  // A text hidden now that shows in the middle of play (a badge): rendered ahead, on a drawn
  // frame after the first, so the frame it first shows in renders nothing (and the first frame
  // is not slowed by it). One such text a frame; an element gone by then is passed over.
  void RenderAhead(GameObject& element);

 private:
  void Fire(const std::vector<std::function<void()>>& listeners);
  std::vector<std::function<void()>> firing;  // the listeners running now
  bool firingNow = false;
  Canvas* FindCanvas(const GameObject& element, float& scale) const;
  void DrawNode(GameObject& node, const UiRect& parentRect, const UiXform& parentXform, float canvasScale, float alpha,
                RenderBackend& backend);
  void DrawImage(const UiImage& image, const UiRect& rect, const UiXform& x, float alpha, bool darker,
                 RenderBackend& backend);
  void DrawText(UiText& text, const UiRect& rect, const UiXform& x, float canvasScale, float alpha,
                RenderBackend& backend);
  void RenderOneAhead(RenderBackend& backend);
  UiRect ElementRect(const GameObject& node, const UiRect& parentRect) const;

  Scene& scene;
  std::vector<GameObject*> renderAhead;  // waiting, the last first
  bool drewAFrame = false;
  int screenWidth = 1080;
  int screenHeight = 1920;
  UiButton* pressedButton = nullptr;
  GameObject* selected = nullptr;
  struct HitFrame {
    const GameObject* node;
    UiRect rect;
    UiXform xform;
  };
  mutable std::vector<HitFrame> hitStack;  // reused between hit tests
  std::vector<DrawVertex> vertices;  // reused between draws
  std::vector<int> indices;
  std::vector<glm::vec2> shapePoints;
  std::vector<int> contourEnds;
  Feather feather;  // a sprite's fringe, where the target does not anti-alias triangles
  // A sprite as filled shapes: its triangles in runs of one colour (by its vertex colours), each
  // run's outline; plain when no triangle mixes colours. Derived once per sprite mesh.
  struct SpriteRun {
    int colorVertex;
    std::vector<int> contours;
  };
  struct SpriteShapes {
    std::uint64_t version = 0;
    bool plain = true;
    // The first runCount runs are the sprite's; the rest keep their storage for the next
    // outline, so a sprite that changes every frame (the countdown's ring) allocates nothing.
    std::size_t runCount = 0;
    std::vector<SpriteRun> runs;
  };
  const SpriteShapes& ShapesOf(const Sprite& sprite);
  std::unordered_map<const Mesh*, SpriteShapes> spriteShapes;
  // Numbers (the score, counted up on game over; the countdown), and texts that end in one
  // ("BEST 12"), are drawn digit by digit from the ten digits rendered once per size, after
  // their words rendered once, so a new number renders no text and allocates nothing. A few
  // sizes and words are kept, for the current backend only.
  struct DigitFace {
    int pixelSize = 0;
    bool bold = false;
    bool whole = false;  // every digit rendered; a face without draws its numbers as other text
    std::array<TextTexture, 10> digits{};
  };
  static constexpr std::size_t MAX_DIGIT_FACES = 8;
  const DigitFace* DigitsAt(RenderBackend& backend, int pixelSize, bool bold);
  bool DrawNumber(const UiText& text, const UiRect& rect, const UiXform& x, float canvasScale, const Color& tint,
                  RenderBackend& backend);
  std::vector<DigitFace> digitFaces;
  struct NumberWords {
    std::string words;  // what comes before the number, spaces included
    int pixelSize = 0;
    bool bold = false;
    TextTexture texture;
  };
  static constexpr std::size_t MAX_NUMBER_WORDS = 8;
  const TextTexture* WordsAt(RenderBackend& backend, std::string_view words, int pixelSize, bool bold);
  std::vector<NumberWords> numberWords;
  RenderBackend* digitsOwner = nullptr;
};

}  // namespace ovl
