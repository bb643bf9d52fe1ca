#pragma once
// Lets an animation switch its object off: hung on an animator's exit events, it ends a panel's
// or a dialog's exit with the object inactive.

#include "engine/Component.h"

namespace ovl {

class ObjectDisable : public Behaviour {
 public:
  void DisableObject();
};

}  // namespace ovl
