#pragma once
// The store links of the two prompts: the exit prompt opens the game's own page
// (EXIT_STORE_PACKAGE_ID), the rate prompt the page of RATE_STORE_PACKAGE_ID, which is set
// independently. Both identifiers are deployment settings.

#include <string>

namespace ovl {

// "market://details?id=" followed by the identifier.
std::string StoreLink(const std::string& packageId);

}  // namespace ovl
