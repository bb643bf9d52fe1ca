#pragma once
// One frame of the game, the same for the window, the page, the headless runner, the tests, the
// benchmark and the replay verifier: this frame's input and time in, the behaviours, routines
// and (when someone looks) the drawing, out comes whether the frame was drawn. And the one
// "press now, release next frame" that every synthetic tap uses.

#include <functional>

#include <glm/glm.hpp>

#include "engine/Input.h"

namespace ovl {

class Engine;
class RenderBackend;

// Where and when a frame is drawn. With no `draw` nothing ever is (re-simulation, most tests).
struct FrameDrawing {
  std::function<void()> draw;   // draws the world, then the UI, into the screen target
  RenderBackend* screen = nullptr;  // the target whose size the engine follows; may be null
  // A window draws every frame; headless, a frame is drawn only when something reads it (a
  // screenshot asked for with WantFrameDrawn, a routine waiting for the end of the frame).
  bool everyFrame = false;
  // The frame in which the game asks to quit is drawn too (the last picture of the run).
  bool whenQuitting = false;
};

// Runs one frame of `dt` seconds with `input`; returns whether it was drawn. `beforeUpdate` runs
// once the frame's input and time are in, before any behaviour (a replay's recorded decisions).
bool StepFrame(Engine& engine, const FrameInput& input, float dt, const FrameDrawing& drawing = {},
               const std::function<void()>& beforeUpdate = {});

// A press that comes back up by itself: the pointer goes down in one frame and up in the next,
// as a finger lifted a frame later would. Scripts, the autoplayer, the monkey, the tests and the
// page's quick clicks all press this way.
class PressThenRelease {
 public:
  // First thing each frame: the release of last frame's press, if one is due. With
  // `holdBackQuickRelease`, a press and its release that arrived together within this frame (a
  // quick click between two of the browser's frames) keep the release for the next frame.
  void Release(FrameInput& input, bool holdBackQuickRelease = false);
  // The pointer goes down at `at` in this frame and comes up in the next.
  void Press(FrameInput& input, glm::vec2 at);
  bool ReleaseDue() const { return releaseDue; }

 private:
  bool releaseDue = false;
  glm::vec2 position{0.0f};
};

}  // namespace ovl
