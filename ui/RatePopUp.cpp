#include "ui/RatePopUp.h"

namespace ovl {

// The prompt's panels and store link come with the rate prompt itself; until then there is
// never an opportunity to take.
bool RatePopUp::HasRated() { return false; }
bool RatePopUp::TryShow() { return false; }

}  // namespace ovl
