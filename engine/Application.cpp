/*
 * Gives the game static access to the platform state held in the current Engine's `app`, and works
 * out the default data and cache folders from the environment. The Application calls mostly just
 * read or set a field there, so a request such as quitting or full screen takes effect only when
 * something else reads it. The folder functions use no Engine and can run before one exists.
 */
#include "engine/Application.h"

#include <cstdlib>
#include <string>

#include <unistd.h>

#include "engine/Engine.h"
#include "engine/Log.h"

namespace ovl {

const std::filesystem::path& Application::PersistentDataPath() { return Engine::Current().app.persistentDataPath; }
const std::filesystem::path& Application::TemporaryCachePath() { return Engine::Current().app.temporaryCachePath; }
bool Application::KeepsDataInMemory() {
  const Engine* engine = Engine::CurrentOrNull();
  return engine != nullptr && engine->app.keepDataInMemory;
}
void Application::SetTargetFrameRate(int fps) { Engine::Current().app.targetFrameRate = fps; }
int Application::TargetFrameRate() { return Engine::Current().app.targetFrameRate; }
void Application::SetFullScreen(bool value) { Engine::Current().app.fullScreen = value; }
bool Application::FullScreen() { return Engine::Current().app.fullScreen; }
// Only raises a flag and returns; the caller goes on running.
void Application::Quit() { Engine::Current().app.quitRequested = true; }
bool Application::QuitRequested() { return Engine::Current().app.quitRequested; }
void Application::SetTextInputWanted(bool value) { Engine::Current().app.textInputWanted = value; }
// Asks CurrentOrNull, so without an engine the answer is false.
bool Application::TextInputWanted() {
  const Engine* engine = Engine::CurrentOrNull();
  return engine != nullptr && engine->app.textInputWanted;
}

void Application::OpenURL(const std::string& url) {
  Engine& engine = Engine::Current();
  // The address is recorded first and even when no opener is set, so openedUrls lists every
  // request, not every page opened.
  engine.app.openedUrls.push_back(url);
  if (engine.urlOpener) engine.urlOpener(url);
}

namespace {
// An absolute path from the environment, or nothing.
const char* AbsoluteFromEnvironment(const char* variable) {
  // An unset, empty or relative value gives nullptr. The pointer belongs to the environment, so
  // callers copy it into a path at once.
  const char* value = std::getenv(variable);
  return value != nullptr && *value == '/' ? value : nullptr;
}

// `underHome` must be relative, since joining an absolute path would discard the home folder. An
// empty result means that neither variable was usable, and both callers test for it.
std::filesystem::path XdgDir(const char* variable, const char* underHome) {
  if (const char* v = AbsoluteFromEnvironment(variable)) return std::filesystem::path(v) / "ovalith";
  if (const char* home = AbsoluteFromEnvironment("HOME")) return std::filesystem::path(home) / underHome / "ovalith";
  return {};
}
}  // namespace

Result<std::filesystem::path> DefaultDataDir() {
  std::filesystem::path folder = XdgDir("XDG_DATA_HOME", ".local/share");
  if (folder.empty())
    return Fail(
        "no folder for the saved data: neither HOME nor XDG_DATA_HOME is set to an absolute path "
        "(set one, or give --data-dir)");
  return folder;
}

std::filesystem::path DefaultCacheDir() {
  std::filesystem::path folder = XdgDir("XDG_CACHE_HOME", ".cache");
  if (!folder.empty()) return folder;
  // The error_code overload reports failure without throwing, so this function still has a folder
  // to return.
  std::error_code code;
  std::filesystem::path temp = std::filesystem::temp_directory_path(code);
  if (code) temp = "/tmp";
  // The effective user id keeps users of a shared temporary folder apart: id 1000 gets
  // ovalith-1000.
  return temp / ("ovalith-" + std::to_string(::geteuid()));
}

}  // namespace ovl
