#include "app/AssetsDir.h"

namespace ovl {

std::filesystem::path FindAssetsDir() {
  // Relative to the program, never a path of the machine it was built on: assets/ beside it
  // (the build tree), one folder up (the tests and benchmarks of the build tree), and
  // ../share/ovalith once installed under a prefix.
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  const std::filesystem::path dir = ec ? std::filesystem::current_path(ec) : exe.parent_path();
  for (const std::filesystem::path& candidate :
       {dir / "assets", dir.parent_path() / "assets", dir.parent_path() / "share" / "ovalith"}) {
    if (std::filesystem::exists(candidate / "Fonts", ec)) return candidate;
  }
  return dir / "assets";
}

}  // namespace ovl
