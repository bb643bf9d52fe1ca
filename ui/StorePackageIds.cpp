#include "ui/StorePackageIds.h"

namespace ovl {

// Stand-ins until the deployment's own identifiers are read here.
const StorePackageIds& GetStorePackageIds() {
  static const StorePackageIds ids{"com.ovalith.game", "com.ovalith.game.rate"};
  return ids;
}

std::string StoreLink(const std::string& packageId) { return "market://details?id=" + packageId; }

}  // namespace ovl
