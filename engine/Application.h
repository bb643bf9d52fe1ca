#pragma once
// What the game asks of the platform it runs on: folders, frame rate, full screen, quitting and
// opening links. The backends fill it in; tests read it back.

#include <filesystem>
#include <string>
#include <vector>

namespace ovl {

struct ApplicationState {
  std::filesystem::path persistentDataPath;
  std::filesystem::path temporaryCachePath;
  int targetFrameRate = 60;
  bool fullScreen = false;
  bool quitRequested = false;
  std::vector<std::string> openedUrls;
  // Re-simulating a replay: only the rules run; meshes are not rebuilt and nothing is drawn.
  bool rulesOnly = false;
};

class Application {
 public:
  static const std::filesystem::path& PersistentDataPath();
  static const std::filesystem::path& TemporaryCachePath();
  static void SetTargetFrameRate(int fps);
  static int TargetFrameRate();
  static void SetFullScreen(bool value);
  static bool FullScreen();
  static void Quit();
  static bool QuitRequested();
  static void OpenURL(const std::string& url);
};

// The platform's conventions for the two folders ($XDG_DATA_HOME/ovalith, $XDG_CACHE_HOME/ovalith).
std::filesystem::path DefaultDataDir();
std::filesystem::path DefaultCacheDir();

}  // namespace ovl
