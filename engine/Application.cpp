#include "engine/Application.h"

#include <cstdlib>

#include "engine/Engine.h"
#include "engine/Log.h"

namespace ovl {

const std::filesystem::path& Application::PersistentDataPath() { return Engine::Current().app.persistentDataPath; }
const std::filesystem::path& Application::TemporaryCachePath() { return Engine::Current().app.temporaryCachePath; }
void Application::SetTargetFrameRate(int fps) { Engine::Current().app.targetFrameRate = fps; }
int Application::TargetFrameRate() { return Engine::Current().app.targetFrameRate; }
void Application::SetFullScreen(bool value) { Engine::Current().app.fullScreen = value; }
bool Application::FullScreen() { return Engine::Current().app.fullScreen; }
void Application::Quit() { Engine::Current().app.quitRequested = true; }
bool Application::QuitRequested() { return Engine::Current().app.quitRequested; }

void Application::OpenURL(const std::string& url) {
  Engine& engine = Engine::Current();
  engine.app.openedUrls.push_back(url);
  if (engine.urlOpener) engine.urlOpener(url);
}

namespace {
std::filesystem::path XdgDir(const char* variable, const char* fallback) {
  if (const char* v = std::getenv(variable); v != nullptr && *v == '/') return std::filesystem::path(v) / "ovalith";
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
    return std::filesystem::path(home) / fallback / "ovalith";
  return std::filesystem::temp_directory_path() / "ovalith";
}
}  // namespace

std::filesystem::path DefaultDataDir() { return XdgDir("XDG_DATA_HOME", ".local/share"); }
std::filesystem::path DefaultCacheDir() { return XdgDir("XDG_CACHE_HOME", ".cache"); }

}  // namespace ovl
