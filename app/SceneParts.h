#pragma once
// Small building blocks for laying out the screens in code: an element anchored in the
// 1080 x 1920 reference layout, and the text, image, button and ring-sector parts put on it.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Mesh.h"
#include "engine/Scene.h"
#include "engine/ui/Ui.h"

namespace ovl {

// A child label of a button fades with the button's own image.
class FollowAlpha : public Behaviour {
 public:
  Graphic* source = nullptr;
  Graphic* target = nullptr;
  void Update() override {
    if (source != nullptr && target != nullptr) target->color.a = source->color.a;
  }
};

enum class Anchor { Top, Centre, Bottom, Stretch };

// y is measured from the top of the 1080 x 1920 reference layout; the element keeps its
// distance from the edge (or the centre) it is anchored to.
GameObject& Element(Scene& scene, GameObject& parent, const std::string& name, Anchor anchor, float x, float y,
                    float width, float height);
UiText& AddText(GameObject& o, std::string_view text, float size, Color color, bool bold = true);
UiImage& AddImage(GameObject& o, std::shared_ptr<const Sprite> sprite, Color color = Color::White());
// A button that clicks on press unless clickSound is false.
UiButton& AddButton(GameObject& o, std::function<void()> onClick, bool clickSound = true);
void AddRingSector(GameObject& o, std::shared_ptr<Material> material, float endAngle, float width);

}  // namespace ovl
