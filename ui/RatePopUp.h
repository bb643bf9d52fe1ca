#pragma once
// The rate prompt: opens at most once per installation, at its second opportunity.

#include "engine/Component.h"

namespace ovl {

class RatePopUp : public Behaviour {
 public:
  bool HasRated();
  bool TryShow();
};

}  // namespace ovl
