/*
 * Makes the owning object inactive but keeps it, so it can be activated again.
 */
#include "ui/ObjectDisable.h"

#include "engine/GameObject.h"

namespace ovl {

void ObjectDisable::DisableObject() { Owner().SetActive(false); }

}  // namespace ovl
