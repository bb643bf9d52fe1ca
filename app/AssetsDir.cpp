#include "app/AssetsDir.h"

namespace ovl {

std::filesystem::path FindAssetsDir() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const std::filesystem::path beside = exe.parent_path() / "assets";
    if (std::filesystem::exists(beside / "Fonts", ec)) return beside;
  }
  return OVALITH_BUILD_ASSETS_DIR;
}

}  // namespace ovl
