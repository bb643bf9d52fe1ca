#pragma once
// The desktop window: a resizable, HiDPI-aware SDL window with its renderer, the frame's input
// taken from SDL events, and pausing while the window is minimised, hidden or unfocused.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/Input.h"
#include "engine/RenderBackend.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace ovl {

class SdlRenderBackend;
class TtfLibrary;
class ImageLibrary;

class SdlWindow {
  struct Key {
    explicit Key() = default;
  };

 public:
  // True when SDL can open video on a real display (not the "offscreen" or "dummy" driver).
  // Leaves the video subsystem as it found it.
  static bool DisplayAvailable();

  // Null with *error set (when error is not null) if video, the window or every renderer fails.
  // Tries an accelerated renderer with vsync first, then the software one.
  static std::unique_ptr<SdlWindow> Create(int width, int height, const std::string& title,
                                           const std::filesystem::path& fontDir, std::string* error);

  // The size a new window opens at: as asked when it fits the usable part of the screen,
  // otherwise shrunk, keeping its shape, to 92% of whichever side is short.
  struct Size {
    int width = 0;
    int height = 0;
  };
  static Size FitToUsable(int width, int height, int usableWidth, int usableHeight);

  explicit SdlWindow(Key);
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  RenderBackend& Renderer();
  // Whether the window's renderer anti-aliases edges by multisampling (then no fringe is drawn).
  bool Multisampled() const { return multisampled; }
  static constexpr int MULTISAMPLES = 4;

  // Drains pending events into a fresh FrameInput. pointerHeld and pointerPosition carry over
  // from earlier calls; positions are in renderer output pixels.
  void PollInput(FrameInput& out);

  bool Paused() const { return minimised || hidden || !focused || inBackground; }
  // Blocks until the window is active again or the user asks to quit. Events that arrive
  // meanwhile are added to out (it is not reset).
  void WaitWhilePaused(FrameInput& out);

  void SetFullScreen(bool fullScreen);
  bool FullScreen() const;
  void SetTitle(std::string_view title);
  // Text input on or off (a text field has the keyboard): SDL_StartTextInput/StopTextInput.
  // While it is on, typing fills FrameInput::typed, Backspace counts in backspaces and Enter
  // sets enterDown; Space types a space instead of tapping; Escape stays the back key.
  void SetTextInput(bool on);
  bool TextInput() const { return textInput; }

 private:
  enum class PointerOwner { None, Mouse, Touch, Space };

  struct WindowDestroyer {
    void operator()(SDL_Window* window) const;
  };
  struct RendererDestroyer {
    void operator()(SDL_Renderer* renderer) const;
  };
  // Balances the SDL_InitSubSystem(SDL_INIT_VIDEO) of Create.
  struct VideoSubsystem {
    bool active = false;
    VideoSubsystem() = default;
    VideoSubsystem(const VideoSubsystem&) = delete;
    VideoSubsystem& operator=(const VideoSubsystem&) = delete;
    ~VideoSubsystem();
  };

  void HandleEvent(const SDL_Event& event, FrameInput& out);
  void PressPointer(PointerOwner owner, glm::vec2 position, FrameInput& out);
  void ReleasePointer(PointerOwner owner, glm::vec2 position, FrameInput& out);
  // Window (event) coordinates to renderer output pixels.
  glm::vec2 ToOutputPixels(float x, float y) const;
  glm::vec2 OutputSize() const;
  // A press whose release will never arrive (focus went elsewhere) is dropped without a tap.
  void ForgetPointer();

  VideoSubsystem video;
  std::unique_ptr<TtfLibrary> ttf;
  std::unique_ptr<ImageLibrary> images;
  std::unique_ptr<SDL_Window, WindowDestroyer> window;
  std::unique_ptr<SDL_Renderer, RendererDestroyer> renderer;
  std::unique_ptr<SdlRenderBackend> backend;
  bool multisampled = false;

  PointerOwner pointerOwner = PointerOwner::None;
  std::int64_t pointerFinger = 0;
  glm::vec2 pointerPosition{0.0f};
  bool releasePending = false;  // a release held back to the frame after its press
  glm::vec2 pendingReleasePosition{0.0f};
  bool minimised = false;
  bool hidden = false;
  bool focused = true;
  bool inBackground = false;
  bool textInput = false;
};

}  // namespace ovl
