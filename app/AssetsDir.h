#pragma once
// Where the game's sounds, fonts and deployment settings are.

#include <filesystem>

namespace ovl {

// assets/ beside the program, else the build's assets folder.
std::filesystem::path FindAssetsDir();

}  // namespace ovl
