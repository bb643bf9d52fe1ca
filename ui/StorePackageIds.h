#pragma once
// The Android package identifiers behind the two store links: the exit prompt opens the game's
// own page, the rate prompt the page of RATE_STORE_PACKAGE_ID, which is set independently.
// They are deployment settings; this is the one place the prompts read them from.

#include <string>

namespace ovl {

struct StorePackageIds {
  std::string EXIT_STORE_PACKAGE_ID;
  std::string RATE_STORE_PACKAGE_ID;
};

const StorePackageIds& GetStorePackageIds();

// "market://details?id=" followed by the identifier.
std::string StoreLink(const std::string& packageId);

}  // namespace ovl
