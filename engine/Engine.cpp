/*
 * Tracks which engine is current, runs the phases of a frame and answers the static facades from
 * the current engine. Constructing an engine makes it current and remembers the one before, which
 * the guard puts back on destruction. BeginFrame, Update and EndFrame share one frame number, as
 * the counter moves only in EndFrame.
 */
#include "engine/Engine.h"

#include <algorithm>
#include <cstdlib>

#include "engine/Audio.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/ui/UiSystem.h"

namespace ovl {

namespace {
Engine* current = nullptr;
std::uint64_t generations = 0;
}  // namespace

Engine::Engine() {
  generation = ++generations;
  guard.self = this;
  guard.previous = current;
  current = this;
}

// Defined here because the header only forward-declares the types its unique_ptr members must
// delete.
Engine::~Engine() = default;

// An engine that goes while a newer one is current leaves the newer one current.
Engine::CurrentGuard::~CurrentGuard() {
  if (current == self) current = previous;
}

Engine& Engine::Current() {
  if (current == nullptr) {
    Log::Error("no engine is running");
    std::abort();
  }
  return *current;
}

Engine* Engine::CurrentOrNull() { return current; }

void Engine::SetScreenSize(int width, int height) {
  width = std::max(1, width);
  height = std::max(1, height);
  // The UI hears the size on every call; the early return below spares only the behaviours.
  if (ui) ui->SetScreenSize(width, height);
  if (width == screen.width && height == screen.height) return;
  screen.width = width;
  screen.height = height;
  // Sent after the new size is stored, so a handler that reads Screen::Width() gets the new one.
  scene.NotifyScreenResized();
}

void Engine::BeginFrame(const FrameInput& frameInput, float dt) {
  inFrame = true;
  input = frameInput;
  // Frame 0 leaves the clock at its start though deltaTime is set: with dt 0.02, frame 1 is the
  // first to read 0.02 later.
  if (time.frameCount > 0) time.time += static_cast<double>(dt);
  time.deltaTime = dt;
  if (input.quitRequested) app.quitRequested = true;
}

void Engine::Update() {
  // Start calls first: the screens they open take this frame's pointer, frame 0 included.
  scene.RunStartCalls(time.frameCount);
  // A re-simulation's input reaches the rules directly: no control is pressed through the UI.
  if (ui && !app.rulesOnly) ui->ProcessPointer(input, uiPointer);
  scene.RunUpdates(time.frameCount);
  scene.Routines().ResumeDue(time.time, time.frameCount);
}

bool Engine::FrameDrawWanted() const { return frameDrawWanted || scene.Routines().AnyWaitsForEndOfFrame(); }

void Engine::EndFrame() {
  scene.Routines().ResumeEndOfFrame(time.time, time.frameCount);
  // Cleared after the end-of-frame routines, so a request for drawing lasts for one frame at most.
  frameDrawWanted = false;
  ++time.frameCount;
  inFrame = false;
}

double Time::Now() { return Engine::Current().time.time; }
float Time::DeltaTime() { return Engine::Current().time.deltaTime; }
std::uint64_t Time::FrameCount() { return Engine::Current().time.frameCount; }

int Screen::Width() { return Engine::Current().screen.width; }
int Screen::Height() { return Engine::Current().screen.height; }

const FrameInput& Input::Frame() { return Engine::Current().input; }
bool Input::IsPointerOverUi() { return Engine::Current().uiPointer.pointerOverUi; }
bool Input::IsUiSelected() { return Engine::Current().uiPointer.uiSelected; }

}  // namespace ovl
