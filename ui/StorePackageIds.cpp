/*
 * Builds the store link by appending the identifier exactly as given.
 */
#include "ui/StorePackageIds.h"

namespace ovl {

std::string StoreLink(const std::string& packageId) { return "market://details?id=" + packageId; }

}  // namespace ovl
