/*
 * Turns layout numbers into scene objects: a child with its rectangle is created first, then text,
 * an image or a button is added to it as a component. Those helpers return the new component by
 * reference, so callers can go on adjusting it. Ring sectors take a separate path, with a mesh
 * built from angles and radii instead of a rectangle.
 */
#include "app/SceneParts.h"

#include "app/SceneValues.h"
#include "game/BoardRules.h"
#include "engine/GameObject.h"
#include "geometry/BuildCircleMesh.h"
#include "ui/ButtonListeners.h"

namespace ovl {

GameObject& Element(Scene& scene, GameObject& parent, const std::string& name, Anchor anchor, float x, float y,
                    float width, float height) {
  GameObject& o = scene.CreateObject(name, &parent);
  auto& rt = o.AddComponent<RectTransform>();
  switch (anchor) {
    case Anchor::Top:
      rt.anchorMin = rt.anchorMax = {0.5f, 0.0f};
      rt.anchoredPosition = {x, y};
      break;
    case Anchor::Centre:
      rt.anchorMin = rt.anchorMax = {0.5f, 0.5f};
      // Offsets count from the parent's middle, so with a 1920 reference height y = 960 gives 0
      // and y = 1050 gives 90 below it.
      rt.anchoredPosition = {x, y - scene::REFERENCE_HEIGHT * 0.5f};
      break;
    case Anchor::Bottom:
      rt.anchorMin = rt.anchorMax = {0.5f, 1.0f};
      // Negative above the bottom edge: y = 1800 of 1920 gives -120.
      rt.anchoredPosition = {x, y - scene::REFERENCE_HEIGHT};
      break;
    case Anchor::Stretch:
      rt.anchorMin = {0.0f, 0.0f};
      rt.anchorMax = {1.0f, 1.0f};
      rt.anchoredPosition = {0.0f, 0.0f};
      break;
  }
  // A stretched element fills its parent, so x, y, width and height are ignored; a caller wanting
  // an inset changes sizeDelta afterwards.
  rt.sizeDelta = anchor == Anchor::Stretch ? glm::vec2{0.0f, 0.0f} : glm::vec2{width, height};
  return o;
}

UiText& AddText(GameObject& o, std::string_view text, float size, Color color, bool bold) {
  auto& t = o.AddComponent<UiText>();
  t.SetText(text);
  t.fontSize = size;
  t.color = color;
  t.bold = bold;
  return t;
}

UiImage& AddImage(GameObject& o, std::shared_ptr<const Sprite> sprite, Color color) {
  auto& image = o.AddComponent<UiImage>();
  image.sprite = std::move(sprite);
  image.color = color;
  return image;
}

UiButton& AddButton(GameObject& o, std::function<void()> onClick, bool clickSound) {
  auto& button = o.AddComponent<UiButton>();
  // An empty function is not stored; the dim layers pass null and still get a button.
  if (onClick) button.onClick.push_back(std::move(onClick));
  if (clickSound) o.AddComponent<MenuButtonListener>();
  return button;
}

void AddRingSector(GameObject& o, std::shared_ptr<Material> material, float endAngle, float width) {
  o.AddComponent<MeshFilter>();
  o.AddComponent<MeshRenderer>().SetSharedMaterial(std::move(material));
  o.AddComponentWith<BuildCircleMesh>([&](BuildCircleMesh& m) {
    m.elements = scene::RING_STATIONS;
    m.startAngle = 0.0f;
    m.endAngle = endAngle;
    m.innerRadius = board::OuterRingRadius(scene::CENTER_RADIUS, scene::RING_WIDTH);
    m.circleWidth = width;
    m.addCaps = false;
    m.trueEnds = true;
    // Most are made for the pool ahead of play; each is built when it first shows.
    m.buildWhenFirstUsed = true;
  });
}

}  // namespace ovl
