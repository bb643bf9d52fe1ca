#pragma once
// An orthographic camera looking along +z (into the screen) with +x right and +y up.

#include "engine/Color.h"
#include "engine/Component.h"

namespace ovl {

class Camera : public Component {
 public:
  float orthographicSize = 5.0f;  // half the visible height, in world units
  Color backgroundColor = Color::Black();
};

}  // namespace ovl
