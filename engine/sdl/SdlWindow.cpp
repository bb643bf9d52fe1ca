#include "engine/sdl/SdlWindow.h"

#include <algorithm>

#include <cstring>
#include <string_view>

#include <SDL.h>

#include "engine/Log.h"
#include "engine/sdl/SdlLibraries.h"
#include "engine/sdl/SdlRenderBackend.h"

namespace ovl {

namespace {

// How long one wait for events lasts while paused; the loop simply waits again.
constexpr int PAUSED_WAIT_MS = 250;

void SetError(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
}

// Drivers that SDL offers without any screen behind them.
bool IsHeadlessDriver(const char* driver) {
  return driver == nullptr || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
         std::strcmp(driver, "evdev") == 0;
}

}  // namespace

void SdlWindow::WindowDestroyer::operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }

void SdlWindow::RendererDestroyer::operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }

SdlWindow::VideoSubsystem::~VideoSubsystem() {
  if (active) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

SdlWindow::SdlWindow(Key) {}

SdlWindow::~SdlWindow() = default;

bool SdlWindow::DisplayAvailable() {
#if defined(__linux__) && !defined(__ANDROID__)
  // On a Linux desktop there is no display without one of these; asking SDL would only make
  // the display libraries print their own complaints.
  const char* x11 = SDL_getenv("DISPLAY");
  const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
  const char* driver = SDL_getenv("SDL_VIDEODRIVER");
  if ((x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0') &&
      (driver == nullptr || *driver == '\0'))
    return false;
#endif
  // SDL counts subsystem users, so this probe does not disturb a window that is already open.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  const bool real = !IsHeadlessDriver(SDL_GetCurrentVideoDriver());
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return real;
}

std::unique_ptr<SdlWindow> SdlWindow::Create(int width, int height, const std::string& title,
                                             const std::filesystem::path& fontDir, std::string* error) {
  if (width <= 0 || height <= 0) {
    SetError(error, "window size " + std::to_string(width) + "x" + std::to_string(height) + " is not positive");
    return nullptr;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  // A click must not come back as a finger too; touches are read directly.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");

  auto result = std::make_unique<SdlWindow>(Key{});
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    SetError(error, WithSdlError("SDL_InitSubSystem(SDL_INIT_VIDEO) failed"));
    return nullptr;
  }
  result->video.active = true;

  result->ttf = std::make_unique<TtfLibrary>();
  if (!result->ttf->Ok()) {
    SetError(error, result->ttf->Error());
    return nullptr;
  }
  result->images = std::make_unique<ImageLibrary>();
  // SDL starts with text input on where there is a keyboard; the game wants it only while a
  // text field has the keyboard.
  SDL_StopTextInput();

  // A portrait window taller than a laptop's screen would open with its bottom cut off: shrink
  // it, keeping its shape, to fit the usable part of the display.
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    const Size fitted = FitToUsable(width, height, usable.w, usable.h);
    width = fitted.width;
    height = fitted.height;
  }
  // Edges anti-aliased by multisampling where the GPU offers it (on the page a WebGL context
  // with antialias: true). A display that has no multisampled configuration gets the window
  // without it, and its edges are feathered instead.
  const auto multisampling = [](int samples) {
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 1 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 1 ? samples : 0);
  };
  const auto createWindow = [&] {
    return SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                            SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  };
  multisampling(MULTISAMPLES);
  result->window.reset(createWindow());
  if (!result->window) {
    multisampling(0);
    result->window.reset(createWindow());
  }
  if (!result->window) {
    SetError(error, WithSdlError("SDL_CreateWindow failed"));
    return nullptr;
  }

  result->renderer.reset(
      SDL_CreateRenderer(result->window.get(), -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC));
  if (!result->renderer) {
    multisampling(0);
    result->renderer.reset(
        SDL_CreateRenderer(result->window.get(), -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC));
  }
  if (!result->renderer) {
    Log::Warning(WithSdlError("no accelerated renderer, drawing in software instead"));
    result->renderer.reset(SDL_CreateRenderer(result->window.get(), -1, SDL_RENDERER_SOFTWARE));
  }
  if (!result->renderer) {
    SetError(error, WithSdlError("SDL_CreateRenderer failed for both accelerated and software"));
    return nullptr;
  }

  // Multisampled only when the renderer draws through GL and its context got the samples.
  bool multisampled = false;
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(result->renderer.get(), &info) == 0 && info.name != nullptr &&
      std::string_view(info.name).starts_with("opengl")) {
    int buffers = 0;
    int samples = 0;
    multisampled = SDL_GL_GetAttribute(SDL_GL_MULTISAMPLEBUFFERS, &buffers) == 0 &&
                   SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &samples) == 0 && buffers > 0 && samples > 1;
  }
  result->multisampled = multisampled;
  result->backend = std::make_unique<SdlRenderBackend>(result->renderer.get(), fontDir, nullptr, multisampled);
  const glm::vec2 size = result->OutputSize();
  result->pointerPosition = size * 0.5f;
  return result;
}

SdlWindow::Size SdlWindow::FitToUsable(int width, int height, int usableWidth, int usableHeight) {
  if (usableWidth <= 0 || usableHeight <= 0) return {width, height};
  // A size the screen can hold is the one asked for, to the pixel.
  if (width <= usableWidth && height <= usableHeight) return {width, height};
  const double fit = std::min(0.92 * usableHeight / height, 0.92 * usableWidth / width);
  return {std::max(1, static_cast<int>(width * fit)), std::max(1, static_cast<int>(height * fit))};
}

RenderBackend& SdlWindow::Renderer() { return *backend; }

glm::vec2 SdlWindow::OutputSize() const {
  int width = 0;
  int height = 0;
  if (SDL_GetRendererOutputSize(renderer.get(), &width, &height) != 0) return glm::vec2(0.0f);
  return {static_cast<float>(width), static_cast<float>(height)};
}

glm::vec2 SdlWindow::ToOutputPixels(float x, float y) const {
  int windowWidth = 0;
  int windowHeight = 0;
  SDL_GetWindowSize(window.get(), &windowWidth, &windowHeight);
  const glm::vec2 output = OutputSize();
  if (windowWidth <= 0 || windowHeight <= 0) return {x, y};
  return {x * output.x / static_cast<float>(windowWidth), y * output.y / static_cast<float>(windowHeight)};
}

void SdlWindow::PressPointer(PointerOwner owner, glm::vec2 position, FrameInput& out) {
  // One primary pointer: a second finger, the mouse during a touch or Space during a click do nothing.
  if (pointerOwner != PointerOwner::None) return;
  pointerOwner = owner;
  pointerPosition = position;
  out.pointerDown = true;
}

void SdlWindow::ReleasePointer(PointerOwner owner, glm::vec2 position, FrameInput& out) {
  if (pointerOwner != owner) return;
  if (out.pointerDown) {
    // A quick tap went down and up between two frames: the press is this frame's and the
    // release the next one's, so the UI sees a press before its release, as with a slow tap.
    releasePending = true;
    pendingReleasePosition = position;
    return;
  }
  pointerOwner = PointerOwner::None;
  pointerPosition = position;
  out.pointerUp = true;
}

void SdlWindow::ForgetPointer() {
  pointerOwner = PointerOwner::None;
  releasePending = false;
}

void SdlWindow::HandleEvent(const SDL_Event& event, FrameInput& out) {
  switch (event.type) {
    case SDL_QUIT:
    case SDL_APP_TERMINATING:
      out.quitRequested = true;
      break;

    case SDL_KEYDOWN:
      if (textInput) {
        // A held Backspace repeats, as it does in every text field.
        if (event.key.keysym.sym == SDLK_BACKSPACE) ++out.backspaces;
        if (event.key.repeat == 0 && (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER))
          out.enterDown = true;
      }
      if (event.key.repeat != 0) break;
      if (event.key.keysym.sym == SDLK_ESCAPE || event.key.keysym.sym == SDLK_AC_BACK) out.backDown = true;
      if (event.key.keysym.sym == SDLK_SPACE && !textInput) PressPointer(PointerOwner::Space, OutputSize() * 0.5f, out);
      break;
    case SDL_KEYUP:
      if (event.key.keysym.sym == SDLK_SPACE) ReleasePointer(PointerOwner::Space, OutputSize() * 0.5f, out);
      break;
    case SDL_TEXTINPUT:
      if (textInput) out.typed += event.text.text;
      break;

    // Touches also arrive as mouse events marked SDL_TOUCH_MOUSEID; those are skipped so a
    // touch counts once.
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) break;
      PressPointer(PointerOwner::Mouse,
                   ToOutputPixels(static_cast<float>(event.button.x), static_cast<float>(event.button.y)), out);
      break;
    case SDL_MOUSEBUTTONUP:
      if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) break;
      ReleasePointer(PointerOwner::Mouse,
                     ToOutputPixels(static_cast<float>(event.button.x), static_cast<float>(event.button.y)), out);
      break;
    case SDL_MOUSEMOTION:
      if (event.motion.which == SDL_TOUCH_MOUSEID) break;
      if (pointerOwner == PointerOwner::None || pointerOwner == PointerOwner::Mouse) {
        pointerPosition = ToOutputPixels(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
      }
      break;

    case SDL_FINGERDOWN:
      if (pointerOwner != PointerOwner::None) break;
      pointerFinger = event.tfinger.fingerId;
      PressPointer(PointerOwner::Touch, glm::vec2(event.tfinger.x, event.tfinger.y) * OutputSize(), out);
      break;
    case SDL_FINGERUP:
      if (pointerOwner != PointerOwner::Touch || event.tfinger.fingerId != pointerFinger) break;
      ReleasePointer(PointerOwner::Touch, glm::vec2(event.tfinger.x, event.tfinger.y) * OutputSize(), out);
      break;
    case SDL_FINGERMOTION:
      if (pointerOwner != PointerOwner::Touch || event.tfinger.fingerId != pointerFinger) break;
      pointerPosition = glm::vec2(event.tfinger.x, event.tfinger.y) * OutputSize();
      break;

    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
          minimised = true;
          ForgetPointer();
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          minimised = false;
          break;
        case SDL_WINDOWEVENT_HIDDEN:
          hidden = true;
          ForgetPointer();
          break;
        case SDL_WINDOWEVENT_SHOWN:
          hidden = false;
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          focused = false;
          ForgetPointer();
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          focused = true;
          break;
        default:
          break;
      }
      break;

    // Phones send these instead of window events when the app leaves the screen.
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERBACKGROUND:
      inBackground = true;
      ForgetPointer();
      break;
    case SDL_APP_WILLENTERFOREGROUND:
    case SDL_APP_DIDENTERFOREGROUND:
      inBackground = false;
      break;

    default:
      break;
  }
  out.pointerHeld = pointerOwner != PointerOwner::None;
  out.pointerPosition = pointerPosition;
}

void SdlWindow::PollInput(FrameInput& out) {
  out = FrameInput{};
  if (releasePending) {
    releasePending = false;
    pointerOwner = PointerOwner::None;
    pointerPosition = pendingReleasePosition;
    out.pointerUp = true;
  }
  out.pointerHeld = pointerOwner != PointerOwner::None;
  out.pointerPosition = pointerPosition;
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) HandleEvent(event, out);
}

void SdlWindow::WaitWhilePaused(FrameInput& out) {
  while (Paused() && !out.quitRequested) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, PAUSED_WAIT_MS) != 0) HandleEvent(event, out);
  }
  // Whatever came with the wake-up belongs to this frame; draining also ends SDL's poll cycle,
  // which would otherwise hide newer events from the next PollInput.
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) HandleEvent(event, out);
}

void SdlWindow::SetFullScreen(bool fullScreen) {
  if (SDL_SetWindowFullscreen(window.get(), fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    Log::Error(WithSdlError(fullScreen ? "cannot switch to full screen" : "cannot leave full screen"));
  }
}

bool SdlWindow::FullScreen() const { return (SDL_GetWindowFlags(window.get()) & SDL_WINDOW_FULLSCREEN) != 0; }

void SdlWindow::SetTextInput(bool on) {
  if (on == textInput) return;
  textInput = on;
  if (on) {
    SDL_StartTextInput();
  } else {
    SDL_StopTextInput();
  }
}

void SdlWindow::SetTitle(std::string_view title) { SDL_SetWindowTitle(window.get(), std::string(title).c_str()); }

}  // namespace ovl
