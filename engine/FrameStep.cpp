#include "engine/FrameStep.h"

#include "engine/Engine.h"
#include "engine/RenderBackend.h"

namespace ovl {

bool StepFrame(Engine& engine, const FrameInput& input, float dt, const FrameDrawing& drawing,
               const std::function<void()>& beforeUpdate) {
  if (drawing.screen != nullptr) engine.SetScreenSize(drawing.screen->Width(), drawing.screen->Height());
  engine.BeginFrame(input, dt);
  if (beforeUpdate) beforeUpdate();
  engine.Update();
  bool drawn = false;
  if (drawing.draw) {
    if (drawing.whenQuitting && engine.app.quitRequested) engine.WantFrameDrawn();
    drawn = drawing.everyFrame || engine.FrameDrawWanted();
    if (drawn) drawing.draw();
  }
  engine.EndFrame();
  // A quit asked for at the end of the frame (an end-of-frame routine): its picture is drawn now.
  if (drawing.draw && !drawn && drawing.whenQuitting && engine.app.quitRequested) {
    drawing.draw();
    drawn = true;
  }
  return drawn;
}

void PressThenRelease::Release(FrameInput& input, bool holdBackQuickRelease) {
  const bool due = releaseDue;
  const glm::vec2 releasedAt = position;
  releaseDue = false;
  if (holdBackQuickRelease && input.pointerDown && input.pointerUp && !input.pointerHeld) {
    // One frame's input cannot say that the press came before its release.
    input.pointerUp = false;
    input.pointerHeld = true;
    releaseDue = true;
    position = input.pointerPosition;
  }
  if (!due) return;
  input.pointerUp = true;
  if (!input.pointerDown) {
    input.pointerPosition = releasedAt;
    input.pointerHeld = false;
  }
}

void PressThenRelease::Press(FrameInput& input, glm::vec2 at) {
  if (releaseDue) {
    input.pointerUp = true;  // the last press comes up first
  }
  input.pointerDown = true;
  input.pointerHeld = true;
  input.pointerPosition = at;
  releaseDue = true;
  position = at;
}

}  // namespace ovl
