#pragma once
// Input sampled once per frame: the back key and the primary pointer (touch or left button).

#include <glm/glm.hpp>
#include <string>

namespace ovl {

struct FrameInput {
  bool backDown = false;       // Escape, the platform's back button, went down this frame
  bool pointerDown = false;    // the primary pointer went down this frame
  bool pointerUp = false;      // ... and went up this frame
  bool pointerHeld = false;    // it is down now
  glm::vec2 pointerPosition{0.0f};  // pixels, origin top left
  bool pointerNamed = false;   // the press was aimed at a control by its name (a script's press
                               // line), not a finger's tap: a button's guard lets it through
  bool quitRequested = false;  // the window's close button
  // Typing, while a text field has asked for it (Application::textInputWanted): the UTF-8 text
  // typed this frame, the backspaces pressed, and whether Enter went down.
  std::string typed;
  int backspaces = 0;
  bool enterDown = false;
};

// What the UI made of the pointer this frame.
struct UiPointerState {
  bool pointerOverUi = false;  // the pointer is over an interactive UI element
  bool uiSelected = false;     // a UI element is selected (took the last press)
};

class Input {
 public:
  static const FrameInput& Frame();
  static bool GetBackKeyDown() { return Frame().backDown; }
  static bool GetPointerDown() { return Frame().pointerDown; }
  static glm::vec2 PointerPosition() { return Frame().pointerPosition; }
  static bool IsPointerOverUi();
  static bool IsUiSelected();
};

}  // namespace ovl
