#pragma once
// The UI toolkit: a canvas laid out in reference pixels and scaled to fit the screen; elements
// placed by anchors; images (vector sprites), texts, buttons and panels with a group alpha.
//
// Reference coordinates have their origin at the top left, x to the right and y down.
// An element's rectangle is its anchors' span of the parent rectangle, grown by sizeDelta and
// moved by anchoredPosition (the pivot's offset from the anchor point). Its object's local scale
// scales it about the pivot, which is what the scale tweens use.

#include <glm/glm.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Mesh.h"
#include "engine/RenderBackend.h"

namespace ovl {

struct UiRect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  bool Contains(glm::vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
  glm::vec2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
};

class RectTransform : public Component {
 public:
  glm::vec2 anchorMin{0.5f, 0.5f};
  glm::vec2 anchorMax{0.5f, 0.5f};
  glm::vec2 pivot{0.5f, 0.5f};
  glm::vec2 anchoredPosition{0.0f};
  glm::vec2 sizeDelta{100.0f, 100.0f};

  // Rectangle in reference units inside the parent's rectangle, before scaling.
  UiRect Layout(const UiRect& parentRect) const;
};

// Root of a UI tree. Everything below it is drawn after the world, in hierarchy order.
class Canvas : public Component {
 public:
  float referenceWidth = 1080.0f;
  float referenceHeight = 1920.0f;
  // Reference units to pixels: the geometric mean of the short sides' and the long sides'
  // ratios, at most the short sides' ratio (1 on a 1080 x 1920 or 1080 x 2400 portrait screen
  // and on a 1920 x 1080 landscape one, 0.5 on a 720 x 720 square).
  float ScaleFactor(int screenWidth, int screenHeight) const;
};

// Multiplies the alpha of everything below it. A group that is not interactable takes no
// pointer: the buttons below it are passed over (a panel on its way out).
class CanvasGroup : public Component {
 public:
  float alpha = 1.0f;
  bool interactable = true;
};

class Graphic : public Component {
 public:
  Color color = Color::White();
};

// A sprite is a flat shape in the unit square (0..1, y down) whose vertex colours tint the
// image colour; icons are drawn as shapes so they stay sharp at every size.
struct Sprite {
  std::string name;
  Mesh mesh;
  std::vector<Color> vertexColors;  // one per vertex, multiplied with the image colour
};

class UiImage : public Graphic {
 public:
  std::shared_ptr<const Sprite> sprite;  // none: a plain rectangle
};

enum class TextAlign { Left, Center, Right };

class UiText : public Graphic {
 public:
  ~UiText() override;
  const std::string& Text() const { return text; }
  void SetText(std::string_view value);
  float fontSize = 64.0f;  // reference pixels
  bool bold = true;
  TextAlign align = TextAlign::Center;

  // The cached texture for this text at pixelSize; rebuilt only when the text or size changed.
  const TextTexture& Texture(RenderBackend& backend, int pixelSize);

 private:
  void Release();
  std::string text;
  TextTexture texture;
  int texturePixelSize = 0;
  bool textureDirty = true;
  RenderBackend* textureOwner = nullptr;
};

// Reacts to the primary pointer: pointer down and up on it, a click when it goes up where it
// went down.
class UiButton : public Component {
 public:
  bool interactable = true;
  // Game time before which a finger's press passes this button by (as if it were not there); a
  // press aimed at it by name still reaches it. A release always reaches the button it pressed.
  double takesPressesFrom = 0.0;
  std::vector<std::function<void()>> onClick;
  std::vector<std::function<void()>> onPointerDown;
  std::vector<std::function<void()>> onPointerUp;
  bool pressed = false;  // held down right now (drawn a little darker)
};

}  // namespace ovl
