#pragma once
// Where the game's sounds, fonts and deployment settings are.

#include <filesystem>

namespace ovl {

// Found relative to the program: assets/ beside it or one folder up (the build tree), or
// ../share/ovalith (an install).
std::filesystem::path FindAssetsDir();

}  // namespace ovl
