#pragma once
// What the game asks of the platform it runs on: folders, frame rate, full screen, quitting and
// opening links. The backends fill it in; tests read it back.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/Result.h"

namespace ovl {

struct ApplicationState {
  std::filesystem::path persistentDataPath;
  std::filesystem::path temporaryCachePath;
  // Another copy of the game holds the data folder: this run writes nothing there (no save, no
  // settings, no board, no analytics); what it would save stays in memory.
  bool keepDataInMemory = false;
  int targetFrameRate = 60;
  bool fullScreen = false;
  bool quitRequested = false;
  std::vector<std::string> openedUrls;
  // Re-simulating a replay: only the rules run; meshes are not rebuilt and nothing is drawn.
  bool rulesOnly = false;
  // A text field has the keyboard: the backend turns text input on (a phone's keyboard opens on
  // the page) and fills FrameInput::typed; off again when the field lets go.
  bool textInputWanted = false;
};

class Application {
 public:
  static const std::filesystem::path& PersistentDataPath();
  static const std::filesystem::path& TemporaryCachePath();
  // See ApplicationState::keepDataInMemory; false when no engine runs.
  static bool KeepsDataInMemory();
  static void SetTargetFrameRate(int fps);
  static int TargetFrameRate();
  static void SetFullScreen(bool value);
  static bool FullScreen();
  static void Quit();
  static bool QuitRequested();
  static void OpenURL(const std::string& url);
  // A text field asks for the keyboard, and lets it go (ApplicationState::textInputWanted).
  static void SetTextInputWanted(bool value);
  static bool TextInputWanted();
};

// The platform's conventions for the two folders: $XDG_DATA_HOME/ovalith (else
// $HOME/.local/share/ovalith) and $XDG_CACHE_HOME/ovalith (else $HOME/.cache/ovalith); a
// variable counts only when it is an absolute path. The saved data never goes to a shared
// temporary folder: without either, DefaultDataDir fails and says why.
// The cache, which holds nothing that matters, falls back to a folder of this user's own in the
// temporary folder (ovalith-UID), which the caller checks like any other.
Result<std::filesystem::path> DefaultDataDir();
std::filesystem::path DefaultCacheDir();

}  // namespace ovl
