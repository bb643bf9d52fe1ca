// Ovalith in a web browser: the same scene, engine and frames as the desktop window, driven by
// the browser's animation frames instead of a loop of our own. The page (web/index.html) sizes
// the canvas; web/pre.js has already read the saved data into /data when main() starts.

#include <emscripten.h>
#include <emscripten/html5.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <system_error>

#include "app/Autoplayer.h"
#include "audio/SoundNames.h"
#include "app/EngineSetup.h"
#include "app/GameScene.h"
#include "app/StateDump.h"
#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/Files.h"
#include "engine/FrameStep.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/SceneRenderer.h"
#include "engine/sdl/SdlMixerAudioDevice.h"
#include "engine/sdl/SdlWindow.h"
#include "engine/ui/UiSystem.h"
#include "game/GameController.h"
#include "platform/Deployment.h"
#include "platform/Platform.h"
#include "replay/ReplayRecorder.h"
#include "app/ReplayVerifier.h"
#include "app/ReplayWatch.h"
#include "app/RecorderRounds.h"
#include "platform/OnlineGameServices.h"
#include "app/VerifyCommand.h"
#include "ui/ExitPopUpUtils.h"
#include "ui/GameUI.h"
#include "web/LateMusic.h"

namespace ovl {

namespace {

// Where the page's files are: the preloaded assets, and IndexedDB behind /data.
const std::filesystem::path ASSETS_DIR = "/assets";
const std::filesystem::path DATA_DIR = "/data";
const std::filesystem::path CACHE_DIR = "/tmp/ovalith";

// A long stall (a tab in the background, a debugger) counts as one ordinary frame.
constexpr double MAX_FRAME_SECONDS = 0.1;

// The page's side of things, in JavaScript.
EM_JS(void, JsSyncOut, (), { Module['ovalithSyncOut'](); });
// Another tab holds the page's data (web/pre.js took the lock before main ran).
EM_JS(int, JsDataHeldElsewhere, (), { return Module['ovalithDataHeldElsewhere'] ? 1 : 0; });
EM_JS(int, JsPageAsksForAutoplay, (), { return new URLSearchParams(location.search).has('autoplay') ? 1 : 0; });
// ?verify: the page only re-simulates replays handed to it (ovalith_verify_replay); no game runs
// beside them, since a re-simulation is a whole engine of its own.
EM_JS(int, JsPageOnlyVerifies, (), { return new URLSearchParams(location.search).has('verify') ? 1 : 0; });
// The music, left out of the preloaded data, is fetched once the first frame is on screen.
EM_JS(void, JsFetchLateMusic, (), {
  var fetchMusic = Module['ovalithFetchMusic'];
  if (fetchMusic) fetchMusic();
});
// The page's score service from its scores.json (web/pre.js), '' for none: written into `out`
// (at most `size` bytes with its NUL); gives its length in bytes, or -1 when it does not fit.
EM_JS(int, JsPageScoresUrl, (char* out, int size), {
  var url = Module['ovalithScoresUrl'] || '';
  var bytes = lengthBytesUTF8(url);
  if (bytes + 1 > size) return -1;
  stringToUTF8(url, out, size);
  return bytes;
});
// A text field of the game wants the keyboard, or lets it go: the page's hidden text field takes
// the focus (a phone's keyboard opens) or gives it back (web/index.html).
EM_JS(void, JsWantText, (int on), {
  var want = Module['ovalithWantText'];
  if (want) want(on !== 0);
});
EM_JS(void, JsNotify, (const char* name), {
  var handler = Module[UTF8ToString(name)];
  if (handler) handler();
});

// Files under /data live in memory until they are copied out to IndexedDB.
void CopyOutSavedData(const std::filesystem::path& path) {
  const std::string text = path.lexically_normal().string();
  const std::string prefix = DATA_DIR.string() + "/";
  if (text.compare(0, prefix.size(), prefix) != 0) return;
  JsSyncOut();
}

// Everything of a run, kept alive for as long as the page shows the game. The window outlives
// the engine: its texts give their textures back on the way out.
struct WebGame {
  std::unique_ptr<SdlWindow> window;
  Engine engine;
  std::unique_ptr<GameScene> scene;
  SceneRenderer renderer;
  RenderBackend* backend = nullptr;
  FrameInput input;
  PressThenRelease pointer;
  FrameDrawing drawing;
  bool autoplay = false;  // the page's ?autoplay: a demo that plays by itself
  Autoplayer autoplayer;
  std::uint64_t frame = 0;
  std::string lastDump;
  std::optional<replay::ReplayRecorder> recorder;  // every round, into /data
  std::optional<RecorderRounds> rounds;            // the recorder's rounds, for the online board
  std::string lastReplayHex;
  double lastSeconds = 0.0;
  // A round being watched (a watch button), on an engine of its own while this one waits.
  std::unique_ptr<ReplayWatch> watch;
  GameScene::Watch watching = GameScene::Watch::Last;
  LateMusicAudioDevice* lateMusic = nullptr;  // owned by the engine; null when the music is preloaded
};

std::unique_ptr<WebGame> game;

// What the page's hidden text field has typed since the last frame (ovalith_page_typed): the
// backspaces come before the text, since a backspace after text typed in the same frame
// takes back that text first.
struct PageTyping {
  std::string typed;
  int backspaces = 0;
  bool enter = false;
};
PageTyping pageTyping;
bool textFieldFocused = false;  // the page's hidden field has been asked to take the keyboard
bool testWantsText = false;     // the browser test's wish (ovalith_test_want_text), beside the game's
// What the frames were given, for the browser test (ovalith_test_typing).
PageTyping typingSeen;

// Drops the last UTF-8 character of `text`; false when it is empty.
bool EraseLastCharacter(std::string& text) {
  if (text.empty()) return false;
  std::size_t at = text.size() - 1;
  while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  text.erase(at);
  return true;
}

// This frame's typing is the page's, and only while a field wants it; what SDL makes of the
// same keys never counts twice.
void TakePageTyping(FrameInput& input) {
  input.typed.clear();
  input.backspaces = 0;
  input.enterDown = false;
  if (textFieldFocused) {
    input.typed = std::move(pageTyping.typed);
    input.backspaces = pageTyping.backspaces;
    input.enterDown = pageTyping.enter;
    typingSeen.typed += input.typed;
    typingSeen.backspaces += input.backspaces;
    typingSeen.enter = typingSeen.enter || input.enterDown;
  }
  pageTyping = {};
}

// Once the frame has run: the page's field follows the game's wish for the keyboard.
void FollowTextWish(const ApplicationState& app) {
  const bool wanted = app.textInputWanted || testWantsText;
  if (wanted == textFieldFocused) return;
  textFieldFocused = wanted;
  pageTyping = {};
  JsWantText(textFieldFocused ? 1 : 0);
}

double NowSeconds() { return emscripten_get_now() / 1000.0; }

// A page cannot close itself: a request to quit (the exit prompt's Quit, or Back on the menu or
// the game-over screen) stores the settings as a quitting game would, and comes back to the
// main menu; on the menu it simply stays. SDL reports the page being closed or reloaded as a
// quit too: then the settings are stored and the page goes its way.
void QuitToMenu(WebGame& g, bool pageClosing) {
  g.engine.app.quitRequested = false;
  g.engine.prefs->Flush();
  if (pageClosing) return;
  // The exit prompt's dialogs would stay open over the menu: a quitting game never closes them.
  if (ExitPopUpUtils* exits = g.scene->Ui().exitPopUps) exits->DismissOpenDialog();
  if (g.scene->Ui().ShowsGameOver()) {
    Log::Info("quit asked for: a page stays open, so back to the menu");
    g.scene->Controller().BackToMainMenu();
  } else {
    Log::Info("quit asked for: a page stays open, so the menu stays");
  }
}

// The demo presses where the player would, and lets go in the next frame.
void Autoplay(WebGame& g) {
  if (!g.autoplay || g.input.pointerDown) return;
  const auto action = g.autoplayer.Decide(*g.scene, g.engine.time.time);
  if (!action) return;
  const glm::vec2 at = action->kind == AutoplayAction::Kind::Press
                           ? g.engine.ui->ScreenRect(*g.scene->Control(action->control)).Center()
                           : glm::vec2(g.backend->Width() * 0.5f, g.backend->Height() * 0.5f);
  g.pointer.Press(g.input, at);
}

// A frame of the watch, one of the replay's frames to each of the page's; a tap or the back key
// ends it and is spent on it (the page closing ends it too, and the game's own frame sees to
// that). Returns whether the watch took the frame.
bool WatchFrame(WebGame& g, double now) {
  if (g.input.pointerDown || g.input.backDown || g.input.quitRequested) {
    g.watch.reset();
    g.input.pointerDown = g.input.pointerUp = g.input.backDown = false;
    g.lastSeconds = now;
    return false;
  }
  g.pointer.Release(g.input, true);
  const ReplayWatch::Step step = g.watch->Next();
  if (step.drawn) g.backend->EndFrame();
  ++g.frame;
  if (step.over) g.watch.reset();
  g.lastSeconds = now;
  return true;
}

void StartWatch(WebGame& g) {
  const std::optional<GameScene::Watch> which = g.scene->TakeWatchRequest();
  if (!which || !g.recorder) return;
  // A round fetched from the online board plays exactly as the menu's best does.
  const std::vector<std::uint8_t>& bytes = *which == GameScene::Watch::Online ? g.scene->FetchedReplay()
                                           : *which == GameScene::Watch::Best ? g.recorder->BestRoundBytes()
                                                                              : g.recorder->LastRoundBytes();
  if (bytes.empty()) return;
  std::string why;
  g.watch = ReplayWatch::Open(bytes, *g.backend, ASSETS_DIR, true, &why);
  g.watching = *which;
  if (!g.watch) Log::Error("cannot play that replay back: " + why);
}

void Frame(void* userData) {
  WebGame& g = *static_cast<WebGame*>(userData);
  g.window->PollInput(g.input);
  TakePageTyping(g.input);
  const double now = NowSeconds();
  if (g.window->Paused()) {
    // The page lost focus: the game waits, and game time stands still.
    g.lastSeconds = now;
    if (g.input.quitRequested) g.engine.prefs->Flush();
    return;
  }
  // A browser delivers a quick tap, click or key press whole between two frames, and one
  // frame's input cannot say that the press came before its release: the release waits a frame.
  if (g.watch && WatchFrame(g, now)) return;
  g.pointer.Release(g.input, true);
  Autoplay(g);
  const float dt = static_cast<float>(std::clamp(now - g.lastSeconds, 0.0, MAX_FRAME_SECONDS));
  g.lastSeconds = now;

  StepFrame(g.engine, g.input, dt, g.drawing);
  FollowTextWish(g.engine.app);
  g.backend->EndFrame();
  ++g.frame;
  if (g.frame == 1) JsNotify("onFirstFrame");
  if (g.lateMusic) {
    if (g.frame == 1) JsFetchLateMusic();
    g.lateMusic->Poll();
  }
  if (g.engine.app.quitRequested) QuitToMenu(g, g.input.quitRequested);
  StartWatch(g);
}

// The settings are flushed when the page goes out of sight; a closing tab may not wait for more.
EM_BOOL OnVisibilityChange(int, const EmscriptenVisibilityChangeEvent* event, void*) {
  if (game && event->hidden) game->engine.prefs->Flush();
  return EM_FALSE;
}

// The site's scores.json names the score service for this page, in place of the shipped
// deployment's (so one build serves any site). A service the game would not talk to is one
// warning, and the game keeps what the shipped settings say.
void UsePageScoreService() {
  char url[2048];
  const int length = JsPageScoresUrl(url, sizeof url);
  if (length == 0) return;
  if (length < 0) {
    Log::Warning("the page's scores.json names an address too long to be one; the game keeps its local board");
    return;
  }
  std::error_code failed;
  std::filesystem::create_directories(CACHE_DIR, failed);
  const std::filesystem::path merged = CACHE_DIR / "deployment.json";
  const auto read = ReadFileBytes(ASSETS_DIR / "deployment.json");
  if (!read) return;  // already read once by Deployment::Load
  nlohmann::json settings = nlohmann::json::parse(read->begin(), read->end(), nullptr, false);
  if (!settings.is_object()) return;  // already checked by Deployment::Load
  settings["scores_url"] = std::string(url, static_cast<std::size_t>(length));
  if (const Status written = WriteFileAtomic(merged, settings.dump(2) + "\n"); !written) {
    Log::Warning("the page's score service cannot be used: " + written.Error());
    return;
  }
  const DeploymentSettings shipped = Deployment::Get();
  if (const Status loaded = Deployment::Load(merged); !loaded) {
    Deployment::Install(shipped);
    Log::Warning("the page's scores.json cannot be used (" + loaded.Error() + "); the game keeps its local board");
    return;
  }
  Log::Info("the online board of this page: " + settings["scores_url"].get<std::string>());
}

// Shown on the page in place of the game.
EM_JS(void, JsShowError, (const char* text), {
  var handler = Module['onAbort'];
  if (handler) handler(UTF8ToString(text));
});

int Start() {
  if (JsPageOnlyVerifies() != 0) {
    JsNotify("onGameStarted");
    emscripten_exit_with_live_runtime();
    return 0;
  }
  SetFileWrittenHook(CopyOutSavedData);
  // The accounts this build talks to, shipped with the assets.
  if (const Status loaded = Deployment::Load(ASSETS_DIR / "deployment.json"); !loaded) {
    std::fprintf(stderr, "ovalith: %s\n", loaded.Error().c_str());
    JsShowError(loaded.Error().c_str());
    return 1;
  }
  UsePageScoreService();
  std::string error;
  game = std::make_unique<WebGame>();
  WebGame& g = *game;

  // The page's CSS gives the canvas its size; SDL follows it (and the device's pixel ratio).
  g.window = SdlWindow::Create(540, 960, "Ovalith", ASSETS_DIR / "Fonts", &error);
  if (!g.window) {
    std::fprintf(stderr, "ovalith: cannot draw in this browser: %s\n", error.c_str());
    JsShowError(error.c_str());
    return 1;
  }
  g.backend = &g.window->Renderer();

  Engine& engine = g.engine;
  if (JsDataHeldElsewhere() != 0) {
    engine.app.keepDataInMemory = true;
    Log::Warning("another tab of the game is using its saved data; this one plays on without saving anything");
  }
  EngineSetup setup;
  setup.dataDir = DATA_DIR;
  setup.cacheDir = CACHE_DIR;
  setup.seed = static_cast<std::uint64_t>(emscripten_get_now() * 1000.0);
  // The browser lets sound start only after the first tap; SDL resumes it then by itself.
  if (auto mixer = SdlMixerAudioDevice::Create(ASSETS_DIR, &error)) {
#ifdef OVALITH_WEB_LATE_MUSIC
    // The game starts silent and the music comes in when it has arrived.
    std::vector<std::string> music;
    for (std::string_view name : {sounds::INGAME_MUSIC, sounds::MENU_MUSIC})
      music.push_back(std::string(sounds::FOLDER) + "/" + std::string(name));
    auto late = std::make_unique<LateMusicAudioDevice>(std::move(mixer), ASSETS_DIR, std::move(music));
    g.lateMusic = late.get();
    setup.audio = std::move(late);
#else
    setup.audio = std::move(mixer);
#endif
  } else {
    Log::Warning("no sound: " + error);
  }
  setup.assetsDir = ASSETS_DIR;
  // The local profile, leaderboard.json and analytics.jsonl in /data, and the page's share
  // sheet, downloads and tabs.
  setup.platform = PlatformKind::Desktop;
  setup.screen = g.backend;
  OpenEngine(engine, std::move(setup));
  g.scene = std::make_unique<GameScene>(engine);
  // Every round is recorded beside the save; each gets a fresh seed from the browser's entropy.
  g.recorder.emplace(g.scene->Controller(), DATA_DIR);
  // The online board sends each round with its replay.
  g.rounds.emplace(*g.recorder);
  if (auto* online = dynamic_cast<OnlineGameServices*>(&Platform::GameServices())) online->SetRoundReplays(&*g.rounds);
  g.scene->Controller().roundSeeds = [] {
    std::random_device entropy;
    return (static_cast<std::uint64_t>(entropy()) << 32) ^ entropy();
  };
  g.drawing.draw = [&g] { g.renderer.Draw(g.engine, &g.scene->MainCamera(), *g.backend); };
  g.drawing.screen = g.backend;
  g.drawing.everyFrame = true;
  g.autoplay = JsPageAsksForAutoplay() != 0;
  g.scene->SetReplays(&*g.recorder);

  emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibilityChange);
  g.lastSeconds = NowSeconds();
  JsNotify("onGameStarted");
  // Frames come with the browser's animation frames; this call does not return.
  emscripten_set_main_loop_arg(Frame, &g, 0, EM_TRUE);
  return 0;
}

}  // namespace

}  // namespace ovl

// For scripts on the page (the browser test): the headless runner's state dump of the frame
// just drawn, as JSON text, and switching the demo on and off.
extern "C" EMSCRIPTEN_KEEPALIVE const char* ovalith_dump_state() {
  if (!ovl::game || !ovl::game->scene) return "{}";
  ovl::WebGame& g = *ovl::game;
  if (g.watch) {
    // The watch's screen, as the headless runner's dump of a watch says it.
    nlohmann::json dump = ovl::DumpState(g.watch->WatchEngine(), g.watch->Scene(), g.frame);
    const char* replay = g.watching == ovl::GameScene::Watch::Best     ? "best"
                         : g.watching == ovl::GameScene::Watch::Online ? "online"
                                                                       : "last";
    dump["watching"] = {{"replay", replay},
                        {"roundFrame", g.watch->RoundFrame()},
                        {"ended", g.watch->Ended()},
                        {"matches", g.watch->Verification().matches}};
    g.lastDump = dump.dump();
    return g.lastDump.c_str();
  }
  g.lastDump = ovl::DumpState(g.engine, *g.scene, g.frame).dump();
  return g.lastDump.c_str();
}

// The replay of the round just played, as hex digits ("" before the first), for exporting it.
extern "C" EMSCRIPTEN_KEEPALIVE const char* ovalith_last_replay() {
  if (!ovl::game || !ovl::game->recorder) return "";
  ovl::WebGame& g = *ovl::game;
  static constexpr char HEX[] = "0123456789abcdef";
  g.lastReplayHex.clear();
  for (std::uint8_t b : g.recorder->LastRoundBytes()) {
    g.lastReplayHex.push_back(HEX[b >> 4]);
    g.lastReplayHex.push_back(HEX[b & 15]);
  }
  return g.lastReplayHex.c_str();
}

// On a ?verify page: re-simulates the replay given as hex digits and gives --verify's JSON line,
// or {"valid":false,"reason":...} for bytes that are no replay of these rules.
extern "C" EMSCRIPTEN_KEEPALIVE const char* ovalith_verify_replay(const char* hex) {
  static std::string line;
  if (ovl::game) {
    line = R"({"valid":false,"reason":"the game runs on this page; open it with ?verify"})";
    return line.c_str();
  }
  std::vector<std::uint8_t> bytes;
  const std::string text = hex != nullptr ? hex : "";
  auto digit = [](char c) { return c >= 'a' ? c - 'a' + 10 : c - '0'; };
  for (std::size_t i = 0; i + 1 < text.size(); i += 2)
    bytes.push_back(static_cast<std::uint8_t>(digit(text[i]) * 16 + digit(text[i + 1])));
  const ovl::replay::Verification v = ovl::replay::VerifyReplay(bytes);
  line = v.valid ? ovl::replay::VerificationJson(v)
                 : nlohmann::json{{"valid", false}, {"reason", v.reason}}.dump();
  return line.c_str();
}

// The page's hidden text field (web/index.html): `backspaces` characters taken back, then
// `text` (UTF-8) typed, and whether Enter went down; the next frame's input gets them.
extern "C" EMSCRIPTEN_KEEPALIVE void ovalith_page_typed(const char* text, int backspaces, int enter) {
  ovl::PageTyping& p = ovl::pageTyping;
  for (int i = 0; i < backspaces; ++i)
    if (!ovl::EraseLastCharacter(p.typed)) ++p.backspaces;
  if (text != nullptr) p.typed += text;
  p.enter = p.enter || enter != 0;
}

// For the browser test: a wish for the keyboard, as a text field of the game's would have it
// (kept apart from the game's own, which its fields set and clear), and what the frames were
// given of the page's typing since the last call ({"typed", "backspaces", "enter", "focused"}).
extern "C" EMSCRIPTEN_KEEPALIVE void ovalith_test_want_text(int on) { ovl::testWantsText = on != 0; }

extern "C" EMSCRIPTEN_KEEPALIVE const char* ovalith_test_typing() {
  static std::string line;
  line = nlohmann::json{{"typed", ovl::typingSeen.typed},
                        {"backspaces", ovl::typingSeen.backspaces},
                        {"enter", ovl::typingSeen.enter},
                        {"focused", ovl::textFieldFocused}}
             .dump();
  ovl::typingSeen = {};
  return line.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE void ovalith_set_autoplay(int on) {
  if (ovl::game) ovl::game->autoplay = on != 0;
}

int main() { return ovl::Start(); }
