#pragma once
// The engine context of a run: the scene, the clock, this frame's input, the random source,
// the application state, the settings store and the audio device. One is current at a time;
// the static facades (Time, Input, Application, ...) read the current one.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/Application.h"
#include "engine/Input.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "engine/Screen.h"
#include "engine/Time.h"

namespace ovl {

class Prefs;
class AudioDevice;
class UiSystem;
class RenderBackend;

class Engine {
 private:
  // Declared first so that it goes last: the engine stays current while its members go.
  struct CurrentGuard {
    Engine* self = nullptr;
    Engine* previous = nullptr;
    ~CurrentGuard();
  };
  CurrentGuard guard;
  std::uint64_t generation = 0;
  bool inFrame = false;
  bool frameDrawWanted = false;

 public:
  Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  ~Engine();

  static Engine& Current();
  static Engine* CurrentOrNull();
  // Unique per engine ever made in this process, so per-run state can tell runs apart.
  std::uint64_t Generation() const { return generation; }

  // What a layer above keeps for the run (the data store, the outside services, the count of
  // open dialogs), made on first use and gone with the engine. It belongs to its engine, not to
  // "the latest run": a second engine made while this one waits (a replay watched inside the
  // game) has its own, and this one finds its own again once the second has gone.
  template <typename T>
  T& RunState() {
    static char key;  // one address per type (not const, so never merged with another)
    std::shared_ptr<void>& slot = runState[&key];
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
  }

  // One frame, in the order every frame runs:
  //  1. BeginFrame: this frame's input, then the clock advances by the last frame's duration.
  //  2. Update: first-frame calls, UI pointer events, per-frame steps, routines.
  //  3. (the caller draws the world, then the UI)
  //  4. EndFrame: end-of-frame routines (screen capture); the frame counter moves on.
  void BeginFrame(const FrameInput& frameInput, float dt);
  void Update();
  void EndFrame();
  // Between BeginFrame and the end of EndFrame.
  bool InFrame() const { return inFrame; }

  // Drawing is a pure function of the scene, so where nobody looks at the screen (headless) a
  // frame is drawn only when someone needs its pixels: whoever will read it asks with
  // WantFrameDrawn (until the frame's EndFrame), and a routine waiting for the end of the frame
  // asks by waiting, since that is where the drawn screen is read (Screen::ReadPixels).
  void WantFrameDrawn() { frameDrawWanted = true; }
  bool FrameDrawWanted() const;

  // The drawing target's size, set by the loop before each frame (and once before the scene is
  // built). A change tells every behaviour through OnScreenResized, and the UI lays out anew.
  void SetScreenSize(int width, int height);

  TimeState time;
  ScreenState screen;
  FrameInput input;
  UiPointerState uiPointer;
  Random random;
  ApplicationState app;
  std::unique_ptr<Prefs> prefs;
  std::unique_ptr<AudioDevice> audio;
  std::unique_ptr<UiSystem> ui;
  std::function<void(const std::string&)> urlOpener;
  // What the frame is drawn into, for reading the rendered screen back; null when nothing draws.
  RenderBackend* screenTarget = nullptr;

 private:
  // After the scene has gone: its behaviours may still reach the run's state on their way out.
  std::map<const void*, std::shared_ptr<void>> runState;

 public:
  // Declared last so that it goes first: behaviours may still reach the services above.
  Scene scene;
};

}  // namespace ovl
