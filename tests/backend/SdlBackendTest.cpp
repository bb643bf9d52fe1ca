// The SDL backend without a display or sound card: the software renderer draws offscreen,
// SDL's "dummy" audio driver stands in for speakers and its "offscreen" video driver for a screen.

#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <gtest/gtest.h>

#include <cstdio>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/Log.h"
#include "engine/sdl/OffscreenTarget.h"
#include "engine/sdl/SdlLibraries.h"
#include "engine/sdl/SdlMixerAudioDevice.h"
#include "engine/sdl/SdlRenderBackend.h"
#include "engine/sdl/SdlWindow.h"

// The build copies the fonts into its assets folder; on their own these tests use Debian's copy.
#if defined(OVALITH_TEST_ASSETS_DIR)
#define OVL_TEST_FONT_DIR OVALITH_TEST_ASSETS_DIR "/Fonts"
#else
// Both branches must give a string literal, since the first joins the folder to "/Fonts" by
// placing literals side by side. Without OVALITH_TEST_ASSETS_DIR the tests of the shipped sounds
// further down are left out as well.
#define OVL_TEST_FONT_DIR "/usr/share/fonts/truetype/dejavu"
#endif

namespace ovl {
namespace {

// Both sizes are even, so the halves used throughout, 32 and 24, fall on the border between two
// pixels and a half-covering shape has an exact edge.
constexpr int WIDTH = 64;
constexpr int HEIGHT = 48;

// The channels are int and not bytes, so differences can go below zero in Near and the values
// print as numbers, not characters.
struct Rgba {
  int r = 0;
  int g = 0;
  int b = 0;
  int a = 0;
};

std::ostream& operator<<(std::ostream& out, const Rgba& c) {
  return out << "(" << c.r << "," << c.g << "," << c.b << "," << c.a << ")";
}

// Rows are taken as tightly packed, four bytes a pixel: (32, 24) in a 64-wide image starts at byte
// (24 * 64 + 32) * 4 = 6272. Nothing checks the bounds, so x and y must lie inside the image.
Rgba PixelAt(const Image& image, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * image.width + x) * 4;
  return {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2], image.rgba[i + 3]};
}

::testing::AssertionResult Near(const Rgba& actual, const Rgba& expected, int tolerance) {
  // The tolerance is inclusive and holds for each channel by itself, alpha too: 128 with a
  // tolerance of 3 accepts 125 to 131, and a tolerance of 0 asks for the exact colour.
  const bool close = std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
                     std::abs(actual.b - expected.b) <= tolerance && std::abs(actual.a - expected.a) <= tolerance;
  if (close) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << actual << " is not within " << tolerance << " of " << expected;
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  // A null value removes the variable, which is not the same as setting it to an empty string. The
  // old value is copied before the change, because the pointer getenv returns may not outlive a
  // later setenv or unsetenv.
  ScopedEnv(const char* name, const char* value) : key(name) {
    if (const char* old = std::getenv(name)) previous = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  // A variable that did not exist before is removed again, not left empty. Two objects for the
  // same name must end in the reverse order of their making, as locals and members do, or the
  // wrong value stays behind.
  ~ScopedEnv() {
    if (previous) {
      setenv(key.c_str(), previous->c_str(), 1);
    } else {
      unsetenv(key.c_str());
    }
  }
  // A copy would put the old value back a second time, perhaps over a newer one.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string key;
  // Empty optional means the variable was not set; an empty string means it was set to nothing.
  std::optional<std::string> previous;
};

// Collects error lines instead of printing them.
class LogCapture {
 public:
  // SetSink hands back the sink that was in place, which is kept for the destructor. The lambda
  // holds this object's address, so the object must stay where it is; deleting the copy operations
  // rules out moves too. Messages below Error are dropped, and the text is copied because a
  // string_view does not own it.
  LogCapture() {
    previous = Log::SetSink([this](LogLevel level, std::string_view message, const GameObject*) {
      if (level == LogLevel::Error) errors.emplace_back(message);
    });
  }
  // Restoring the sink also ends the use of the captured address. Captures that overlap must end
  // in reverse order, or a sink pointing at a dead object would be put back.
  ~LogCapture() { Log::SetSink(previous); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> errors;

 private:
  Log::Sink previous;
};

class TempFolder {
 public:
  // mkdtemp writes the real name over the six X's, so it needs the string's own writable buffer.
  // If it fails the path stays empty, which some tests assert against before they write files.
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ovl-sdl-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  // The error_code overload keeps a failed removal from throwing out of a destructor, and a folder
  // that was never made is not passed on for removal.
  ~TempFolder() {
    std::error_code code;
    if (!path.empty()) std::filesystem::remove_all(path, code);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::filesystem::path path;
};

// Corners run clockwise on the screen from the top left, y pointing down, and the texture
// coordinates span the whole texture, so a textured quad shows the full picture stretched to its
// size.
std::array<DrawVertex, 4> Quad(float left, float top, float right, float bottom, const Color& color) {
  return {DrawVertex{left, top, color, 0, 0}, DrawVertex{right, top, color, 1, 0},
          DrawVertex{right, bottom, color, 1, 1}, DrawVertex{left, bottom, color, 0, 1}};
}

// Both triangles share the diagonal from corner 0 to corner 2 and together cover the quad once.
// That matters for translucent colours, where an area covered twice would be blended twice.
constexpr std::array<int, 6> QUAD_INDICES{0, 1, 2, 0, 2, 3};

// Every test gets its own target with the display variables removed. A failed ASSERT in SetUp
// keeps the test body from running, which is why the bodies use the target without checking it.
class OffscreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    target = OffscreenTarget::Create(WIDTH, HEIGHT, OVL_TEST_FONT_DIR, &error);
    ASSERT_NE(target, nullptr) << error;
  }

  // This returns a value, so it cannot use ASSERT, which needs a void function. A failed read is
  // recorded by EXPECT and the test goes on with whatever the image holds.
  Image Read() {
    Image image;
    EXPECT_TRUE(target->Renderer().ReadPixels(image));
    return image;
  }

  // Proves the offscreen path needs no screen at all.
  ScopedEnv noDisplay{"DISPLAY", nullptr};
  ScopedEnv noWayland{"WAYLAND_DISPLAY", nullptr};
  // Declared after the two variables, so it is destroyed before they are put back.
  std::unique_ptr<OffscreenTarget> target;
};

TEST(OffscreenTargetTest, NeedsNoVideoSubsystem) {
  // Subsystems started by an earlier test in the same process would make the check below fail for
  // a reason that has nothing to do with the target, so the test steps aside.
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "another test left SDL video running";
  const ScopedEnv noDisplay("DISPLAY", nullptr);
  const ScopedEnv noWayland("WAYLAND_DISPLAY", nullptr);
  std::string error;
  const auto target = OffscreenTarget::Create(WIDTH, HEIGHT, OVL_TEST_FONT_DIR, &error);
  ASSERT_NE(target, nullptr) << error;
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
  EXPECT_EQ(target->Renderer().Width(), WIDTH);
  EXPECT_EQ(target->Renderer().Height(), HEIGHT);
}

TEST_F(OffscreenTest, ClearColourReadsBackEverywhere) {
  struct Case {
    Color clear;
    Rgba expected;
  };
  // Channels are scaled by 255 and rounded: 0.2, 0.4 and 0.6 give 51, 102 and 153, while 0.5 gives
  // 127.5 and becomes 128. The comparison allows no tolerance, so a change from rounding to
  // truncation shows up in the last case.
  const Case cases[] = {
      {{0.2f, 0.4f, 0.6f, 1.0f}, {51, 102, 153, 255}},
      {Color::Hex(0xF0E1D2), {0xF0, 0xE1, 0xD2, 255}},
      // Out-of-range channels clamp instead of wrapping around.
      {{1.7f, -0.3f, 0.5f, 1.0f}, {255, 0, 128, 255}},
  };
  for (const Case& c : cases) {
    target->Renderer().BeginFrame(c.clear);
    const Image image = Read();
    ASSERT_EQ(image.width, WIDTH);
    ASSERT_EQ(image.height, HEIGHT);
    ASSERT_EQ(image.rgba.size(), static_cast<std::size_t>(WIDTH * HEIGHT * 4));
    // Steps of 7 and 9 probe 56 points spread over the target, column 0 and the last column, 63,
    // among them, which is enough to catch a clear that misses a part.
    for (int y = 0; y < HEIGHT; y += 7) {
      for (int x = 0; x < WIDTH; x += 9) {
        ASSERT_TRUE(Near(PixelAt(image, x, y), c.expected, 0)) << "at " << x << "," << y << " clear " << c.expected;
      }
    }
  }
}

// SDL turns an axis-aligned two-triangle quad into a filled rectangle, so the single large
// triangle is what exercises real triangle drawing.
struct Shape {
  const char* name;
  std::vector<DrawVertex> vertices;
  // Left empty, the vertices are drawn as they come, three to a triangle, as the unindexed quad
  // does.
  std::vector<int> indices;
};

// Three ways of covering everything from the left edge to x = right. For right = 32 the triangle's
// corners are (32, -96), (32, 144) and (-256, 24); at x = 0 it still reaches about 107 pixels
// above and below the middle, so no slanted edge comes near the 48 rows of the target.
std::vector<Shape> ShapesCovering(float right, const Color& color) {
  const auto quad = Quad(0, 0, right, HEIGHT, color);
  // Its right edge is the vertical line x = right; the other corners lie far outside the target.
  const std::vector<DrawVertex> triangle{{right, -2.0f * HEIGHT, color}, {right, 3.0f * HEIGHT, color},
                                         {-4.0f * WIDTH, HEIGHT / 2.0f, color}};
  return {{"indexed quad", {quad.begin(), quad.end()}, {QUAD_INDICES.begin(), QUAD_INDICES.end()}},
          {"unindexed quad", {quad[0], quad[1], quad[2], quad[0], quad[2], quad[3]}, {}},
          {"triangle", triangle, {}}};
}

TEST_F(OffscreenTest, RedLeftHalfShowsRedInsideAndTheClearColourOutside) {
  const Rgba blue{0, 0, 255, 255};
  const Rgba redPixel{255, 0, 0, 255};

  for (const Shape& shape : ShapesCovering(WIDTH / 2.0f, Color(1, 0, 0, 1))) {
    SCOPED_TRACE(shape.name);
    // Clearing for each shape keeps one shape's pixels from passing the test for the next.
    target->Renderer().BeginFrame(Color(0, 0, 1, 1));
    target->Renderer().DrawTriangles(shape.vertices, shape.indices);
    const Image image = Read();
    // The probes next to the edge stand at x = 29 and x = 35, three pixels either side of 32, so
    // the test does not depend on how the rasteriser treats the edge itself. Inside and outside
    // must be exact.
    for (const int y : {2, HEIGHT / 2, HEIGHT - 3}) {
      EXPECT_TRUE(Near(PixelAt(image, 4, y), redPixel, 0));
      EXPECT_TRUE(Near(PixelAt(image, WIDTH / 2 - 3, y), redPixel, 0));
      EXPECT_TRUE(Near(PixelAt(image, WIDTH / 2 + 3, y), blue, 0));
      EXPECT_TRUE(Near(PixelAt(image, WIDTH - 4, y), blue, 0));
    }
  }
}

TEST_F(OffscreenTest, HalfTransparentVertexColourBlendsWithWhatIsBelow) {
  // An alpha of 0.5 keeps half of the blue and adds half of the red, about 127.5 each. The
  // target's own alpha must stay 255: a blend that wrote the source's alpha would leave a
  // translucent image.
  for (const Shape& shape : ShapesCovering(WIDTH, Color(1, 0, 0, 0.5f))) {
    SCOPED_TRACE(shape.name);
    target->Renderer().BeginFrame(Color(0, 0, 1, 1));
    target->Renderer().DrawTriangles(shape.vertices, shape.indices);
    // Half red over blue; the software blender rounds a little differently per channel.
    EXPECT_TRUE(Near(PixelAt(Read(), WIDTH / 2, HEIGHT / 2), {128, 0, 128, 255}, 3));
  }
}

// Opaque triangles are filled without blending and translucent ones blended apart from them, so
// the order of drawing must survive the split: within one call, across calls, and around text.
TEST_F(OffscreenTest, OpaqueAndTranslucentTrianglesKeepTheirDrawingOrder) {
  RenderBackend& r = target->Renderer();
  const float midX = WIDTH / 2.0f;
  const float midY = HEIGHT / 2.0f;
  r.BeginFrame(Color(0, 0, 1, 1));
  // One call: a translucent red over everything, then an opaque green left half on top of it.
  std::vector<DrawVertex> first;
  std::vector<int> indices;
  for (const auto& quad : {Quad(0, 0, WIDTH, HEIGHT, Color(1, 0, 0, 0.5f)), Quad(0, 0, midX, HEIGHT, Color(0, 1, 0, 1))}) {
    // The indices of the second quad must start after the vertices of the first: with base 4 they
    // become 4, 5, 6, 4, 6, 7. Both quads then travel in one call, where sorting opaque from
    // translucent could swap them.
    const int base = static_cast<int>(first.size());
    first.insert(first.end(), quad.begin(), quad.end());
    for (int i : QUAD_INDICES) indices.push_back(base + i);
  }
  r.DrawTriangles(first, indices);
  // Then text (any glyphs) far away, then a translucent white over the top half, then an opaque
  // black square in the bottom right corner.
  const TextTexture text = r.RenderText("8", 12, true);
  ASSERT_NE(text.id, 0u);
  r.DrawTriangles(Quad(WIDTH - 2, HEIGHT - 2, WIDTH, HEIGHT, Color::White()), QUAD_INDICES, text.id);
  r.DrawTriangles(Quad(0, 0, WIDTH, midY, Color(1, 1, 1, 0.5f)), QUAD_INDICES);
  r.DrawTriangles(Quad(WIDTH - 10, HEIGHT - 10, WIDTH - 4, HEIGHT - 4, Color(0, 0, 0, 1)), QUAD_INDICES);
  const Image image = Read();  // reading draws what still waits
  // Each probe has a colour that a wrong order would change. Half white over green gives (128,
  // 255, 128). At the top right half red over blue is (128, 0, 128), and half white over that is
  // about (191, 128, 191).
  EXPECT_TRUE(Near(PixelAt(image, 4, 4), {128, 255, 128, 255}, 3)) << "green under half white";
  EXPECT_TRUE(Near(PixelAt(image, WIDTH - 4, 4), {191, 128, 191, 255}, 3)) << "red on blue under half white";
  // The green is opaque and came last here, so it must be exact. Had all opaque triangles been
  // drawn first, the red would lie on top and give about (128, 128, 0).
  EXPECT_TRUE(Near(PixelAt(image, 4, HEIGHT - 12), {0, 255, 0, 255}, 0)) << "green over red";
  EXPECT_TRUE(Near(PixelAt(image, WIDTH - 14, HEIGHT - 12), {128, 0, 128, 255}, 3)) << "red on blue";
  EXPECT_TRUE(Near(PixelAt(image, WIDTH - 7, HEIGHT - 7), {0, 0, 0, 255}, 0)) << "the last square on top";
  r.DestroyTexture(text.id);
}

TEST_F(OffscreenTest, DrawingWithAnUnknownTextureDrawsNothingAndLogsOnce) {
  LogCapture log;
  target->Renderer().BeginFrame(Color(0, 0, 0, 1));
  for (int i = 0; i < 3; ++i) {
    // The id was not handed out by this target. Falling back to untextured drawing would paint the
    // whole target white, and three tries must log one line, since a mistake like this repeats in
    // every frame.
    target->Renderer().DrawTriangles(Quad(0, 0, WIDTH, HEIGHT, Color::White()), QUAD_INDICES, 777);
  }
  EXPECT_TRUE(Near(PixelAt(Read(), WIDTH / 2, HEIGHT / 2), {0, 0, 0, 255}, 0));
  EXPECT_EQ(log.errors.size(), 1u);
}

TEST_F(OffscreenTest, BadIndicesAreRefusedAndLoggedNotDrawn) {
  LogCapture log;
  target->Renderer().BeginFrame(Color(0, 0, 0, 1));
  // The quad has four vertices, so index 9 points past them while 0 and 1 are valid. The call is
  // refused as a whole.
  const std::array<int, 3> outOfRange{0, 1, 9};
  target->Renderer().DrawTriangles(Quad(0, 0, WIDTH, HEIGHT, Color::White()), outOfRange);
  EXPECT_TRUE(Near(PixelAt(Read(), WIDTH / 2, HEIGHT / 2), {0, 0, 0, 255}, 0));
  EXPECT_EQ(log.errors.size(), 1u);
}

TEST_F(OffscreenTest, TextBecomesATextureThatDrawsGlyphsNotABlock) {
  // TextureCount belongs to the SDL backend and not to the general interface. A cast of a
  // reference throws if the renderer is another type, so the test cannot go on with a null
  // pointer.
  auto& renderer = dynamic_cast<SdlRenderBackend&>(target->Renderer());
  const TextTexture regular = renderer.RenderText("BEST 12", 24, false);
  const TextTexture bold = renderer.RenderText("BEST 12", 24, true);
  ASSERT_NE(regular.id, 0u);
  ASSERT_NE(bold.id, 0u);
  // The same words at the same size in another weight need a texture of their own, so two are
  // counted.
  EXPECT_NE(regular.id, bold.id);
  EXPECT_EQ(renderer.TextureCount(), 2u);
  // Seven characters at 24 px: roughly four times as wide as high, about one line tall.
  EXPECT_GT(regular.width, 60);
  EXPECT_LT(regular.width, 160);
  EXPECT_GE(regular.height, 24);
  EXPECT_LT(regular.height, 40);
  EXPECT_GT(bold.width, regular.width) << "the bold face is wider than the regular one";

  renderer.BeginFrame(Color(0, 0, 0, 1));
  renderer.DrawTriangles(Quad(0, 0, WIDTH, HEIGHT, Color::White()), QUAD_INDICES, regular.id);
  const Image image = Read();
  int lit = 0;
  // White text on black has equal channels, so red alone tells a lit pixel, at the first of every
  // four bytes. Of 3072 pixels more than 61 and fewer than 1536 must be lit: a solid block fails
  // the upper bound and a blank texture the lower.
  for (std::size_t i = 0; i < image.rgba.size(); i += 4) lit += image.rgba[i] > 128 ? 1 : 0;
  const int total = WIDTH * HEIGHT;
  EXPECT_GT(lit, total / 50) << "the glyphs show";
  EXPECT_LT(lit, total / 2) << "the space around the glyphs stays transparent";

  // The capture starts this late so that the one error counted at the end belongs to the steps
  // after it, not to the drawing above.
  LogCapture log;
  renderer.DestroyTexture(regular.id);
  EXPECT_EQ(renderer.TextureCount(), 1u);
  renderer.BeginFrame(Color(0, 0, 0, 1));
  renderer.DrawTriangles(Quad(0, 0, WIDTH, HEIGHT, Color::White()), QUAD_INDICES, regular.id);
  const Image afterDestroy = Read();
  // The counter in the lambda tells which channel a byte is: every fourth one is alpha and must be
  // 255, the rest must be 0. The stale id thus leaves the cleared black untouched.
  EXPECT_TRUE(std::all_of(afterDestroy.rgba.begin(), afterDestroy.rgba.end(),
                          [i = 0](std::uint8_t byte) mutable { return (i++ % 4 == 3) ? byte == 255 : byte == 0; }));
  EXPECT_EQ(log.errors.size(), 1u) << "drawing a destroyed texture is reported";
}

TEST_F(OffscreenTest, TextTintsThroughVertexColour) {
  const TextTexture text = target->Renderer().RenderText("M", 40, true);
  ASSERT_NE(text.id, 0u);
  target->Renderer().BeginFrame(Color(0, 0, 0, 1));
  target->Renderer().DrawTriangles(Quad(0, 0, WIDTH, HEIGHT, Color(0, 1, 0, 1)), QUAD_INDICES, text.id);
  const Image image = Read();
  int green = 0;
  // The vertex colour multiplies the white glyphs, so red and blue must be exactly 0 in every
  // pixel, the soft edges of the letter included. Green is counted to show that something was
  // drawn at all.
  for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
    EXPECT_EQ(image.rgba[i], 0);
    EXPECT_EQ(image.rgba[i + 2], 0);
    green += image.rgba[i + 1] > 128 ? 1 : 0;
  }
  EXPECT_GT(green, 0);
}

// Text drawn into memory is blended by the backend itself, at its own size and stretched to
// another, tinted and translucent, onto a picture already there; SDL drawing the same quads
// through its own renderer (what the backend did before) gives the same pixels within the
// rounding of a blend.
TEST_F(OffscreenTest, TextIsDrawnAsSdlWouldDrawIt) {
  // This surface is the reference picture. RGBA32 puts the bytes in the order r, g, b, a on any
  // machine, the same order as Image, so channels can be compared by index.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, WIDTH, HEIGHT, 32, SDL_PIXELFORMAT_RGBA32);
  ASSERT_NE(surface, nullptr);
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
  ASSERT_NE(sdl, nullptr);
  // TTF_OpenFont works only after TTF_Init, which this test does not call: it counts on the
  // library already running. The face and size must be those that RenderText uses for bold 40, or
  // the two pictures differ from the start.
  TTF_Font* font = TTF_OpenFont((std::filesystem::path(OVL_TEST_FONT_DIR) / "DejaVuSans-Bold.ttf").c_str(), 40);
  ASSERT_NE(font, nullptr);
  // White glyphs leave the colour to the tint, for both renderers alike.
  SDL_Surface* picture = TTF_RenderUTF8_Blended(font, "Ag8", SDL_Color{255, 255, 255, 255});
  ASSERT_NE(picture, nullptr);
  SDL_Texture* texture = SDL_CreateTextureFromSurface(sdl, picture);
  ASSERT_NE(texture, nullptr);
  // Blending and linear filtering have to be asked for here, or the stretched cases would be
  // compared with a picture sampled in another way.
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
  const TextTexture ours = target->Renderer().RenderText("Ag8", 40, true);
  // Equal sizes are the ground for the comparison: the quads below are computed from the SDL
  // picture and used for both, so a size that differed would stretch ours.
  ASSERT_EQ(ours.width, picture->w);
  ASSERT_EQ(ours.height, picture->h);

  struct Case {
    const char* what;
    float left, top, scale;
    Color tint;
    float turn = 0.0f;  // radians about the quad's centre: SDL draws a turned quad
  };
  const Case cases[] = {
      {"its own size, white", 3, 4, 1.0f, Color(1, 1, 1, 1)},
      {"its own size, tinted, half seen", 7, 2, 1.0f, Color(1, 0.5f, 0.25f, 0.5f)},
      {"grown", 1, 1, 1.7f, Color(1, 1, 1, 1)},
      {"shrunk, tinted", 10, 6, 0.6f, Color(0.2f, 1, 0.6f, 0.8f)},
      {"grown past the edge", -9, 20, 2.5f, Color(1, 1, 1, 0.9f)},
      {"turned, tinted", 8, 6, 1.2f, Color(1, 0.8f, 0.4f, 0.9f), 0.3f},
  };
  for (const Case& c : cases) {
    const float right = c.left + picture->w * c.scale;
    const float bottom = c.top + picture->h * c.scale;
    auto quad = Quad(c.left, c.top, right, bottom, c.tint);
    const float mx = (c.left + right) / 2.0f;
    const float my = (c.top + bottom) / 2.0f;
    // A rotation about the quad's centre. With turn = 0.3 a corner 10 to the right of the centre
    // moves to about (9.55, 2.96) from it, which is clockwise on a screen whose y points down.
    // With turn = 0 the corners stay where they were, so the other cases keep upright quads.
    for (auto& corner : quad) {
      const float dx = corner.x - mx;
      const float dy = corner.y - my;
      corner.x = mx + dx * std::cos(c.turn) - dy * std::sin(c.turn);
      corner.y = my + dx * std::sin(c.turn) + dy * std::cos(c.turn);
    }
    // A grey and blue picture under the text, the same in both.
    const auto ground = Quad(0, 0, WIDTH, HEIGHT / 2.0f, Color(0.3f, 0.3f, 0.8f, 1));
    target->Renderer().BeginFrame(Color(0.1f, 0.1f, 0.1f, 1));
    target->Renderer().DrawTriangles(ground, QUAD_INDICES, 0);
    target->Renderer().DrawTriangles(quad, QUAD_INDICES, ours.id);
    const Image image = Read();

    // Without blending the clear and the ground overwrite the case before, so nothing of it shows
    // through.
    SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_NONE);
    // The same colours as the floats above, in bytes: 0.1 * 255 = 25.5 becomes 26, 0.3 gives 76.5
    // and 77, and 0.8 gives 204. These numbers come back below as the ground under the text, so
    // all three places must change together.
    SDL_SetRenderDrawColor(sdl, 26, 26, 26, 255);
    SDL_RenderClear(sdl);
    const SDL_FRect ground2{0, 0, static_cast<float>(WIDTH), HEIGHT / 2.0f};
    SDL_SetRenderDrawColor(sdl, 77, 77, 204, 255);
    SDL_RenderFillRectF(sdl, &ground2);
    std::array<SDL_Vertex, 4> vertices{};
    for (std::size_t k = 0; k < 4; ++k) {
      // Rounds to the nearest byte, halves upwards: 0.5 becomes 128 and 0.25 becomes 64.
      const auto byte = [](float v) { return static_cast<Uint8>(std::lround(v * 255.0f)); };
      vertices[k] = {{quad[k].x, quad[k].y},
                     {byte(c.tint.r), byte(c.tint.g), byte(c.tint.b), byte(c.tint.a)},
                     {quad[k].u, quad[k].v}};
    }
    ASSERT_EQ(SDL_RenderGeometry(sdl, texture, vertices.data(), 4, QUAD_INDICES.data(), 6), 0) << SDL_GetError();
    // SDL may hold draw commands back in a batch. The pixels are read straight from the surface,
    // not through the renderer, so the batch has to be carried out first.
    SDL_RenderFlush(sdl);

    int worst = 0;
    int inked = 0;
    for (int y = 0; y < HEIGHT; ++y) {
      // A surface's rows may be padded, so its row address comes from the pitch, while the image
      // read from the backend is packed.
      const auto* theirs = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
      for (int x = 0; x < WIDTH; ++x) {
        const std::size_t at = (static_cast<std::size_t>(y) * WIDTH + static_cast<std::size_t>(x)) * 4;
        // Alpha is left out; the comparison covers the three colour channels.
        for (int ch = 0; ch < 3; ++ch)
          worst = std::max(worst, std::abs(int(image.rgba[at + static_cast<std::size_t>(ch)]) - int(theirs[x * 4 + ch])));
        // Where the text lies, the picture differs from the ground under it.
        const int under[3] = {y < HEIGHT / 2 ? 77 : 26, y < HEIGHT / 2 ? 77 : 26, y < HEIGHT / 2 ? 204 : 26};
        bool changed = false;
        for (int ch = 0; ch < 3; ++ch) changed = changed || std::abs(int(theirs[x * 4 + ch]) - under[ch]) > 20;
        // Counts pixels where SDL's picture moved more than 20 away from the ground, far above the
        // rounding allowed. It guards against two blank pictures agreeing: the reference must hold
        // text, and the limit on the worst difference ties ours to it.
        inked += changed;
      }
    }
    EXPECT_LE(worst, 2) << c.what;
    EXPECT_GT(inked, 30) << c.what << ": the text is on the picture";
  }
  // The texture goes before the renderer that owns it, and the renderer before the surface it
  // draws into.
  SDL_DestroyTexture(texture);
  SDL_FreeSurface(picture);
  TTF_CloseFont(font);
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(surface);
}

TEST_F(OffscreenTest, TextThatCannotBeMadeReturnsNoTexture) {
  LogCapture log;
  // Empty text and a failure look the same to the caller, an id of 0; the log is what tells them
  // apart.
  EXPECT_EQ(target->Renderer().RenderText("", 24, false).id, 0u);
  EXPECT_TRUE(log.errors.empty()) << "empty text is not a failure";
  EXPECT_EQ(target->Renderer().RenderText("BEST", 0, false).id, 0u);
  EXPECT_EQ(target->Renderer().RenderText("BEST", -5, true).id, 0u);
  // The sizes 0 and -5, in different weights, share one line in the log. No entry may be left for
  // a text that was not made.
  EXPECT_EQ(log.errors.size(), 1u);
  EXPECT_EQ(dynamic_cast<SdlRenderBackend&>(target->Renderer()).TextureCount(), 0u);
}

TEST(OffscreenTargetTest, MissingFontsLogOnceAndDrawNoText) {
  // Starts before the target exists, so an error is counted whether the fonts are looked for at
  // creation or with the first text.
  LogCapture log;
  TempFolder empty;
  std::string error;
  // Missing fonts do not stop the target from being made; they cost the text alone. The two sizes
  // asked for below still give one error, which names the file.
  auto target = OffscreenTarget::Create(WIDTH, HEIGHT, empty.path, &error);
  ASSERT_NE(target, nullptr) << error;
  EXPECT_EQ(target->Renderer().RenderText("BEST 12", 24, false).id, 0u);
  EXPECT_EQ(target->Renderer().RenderText("BEST 12", 30, false).id, 0u);
  ASSERT_EQ(log.errors.size(), 1u);
  EXPECT_NE(log.errors[0].find("DejaVuSans.ttf"), std::string::npos) << log.errors[0];
}

TEST(OffscreenTargetTest, RefusesImpossibleSizesWithAReason) {
  // A zero, a negative and a value one past the limit, each beside a side that is fine by itself,
  // so one bad side is enough for refusal.
  for (const auto& [width, height] : {std::pair{0, 48}, std::pair{64, -1}, std::pair{OffscreenTarget::MAX_SIZE + 1, 8}}) {
    std::string error;
    EXPECT_EQ(OffscreenTarget::Create(width, height, OVL_TEST_FONT_DIR, &error), nullptr);
    EXPECT_FALSE(error.empty()) << width << "x" << height;
  }
}

// ---- Saving images

using Saver = Status (*)(const Image&, const std::filesystem::path&);

// Fixes the quality, so that both formats have the signature that Saver asks for and can share the
// tests.
Status SaveJpgAt90(const Image& image, const std::filesystem::path& file) { return SaveJpg(image, file, 90); }

struct SaveCase {
  const char* name;
  const char* fileName;
  Saver save;
  int tolerance;  // JPG is lossy
};

void PrintTo(const SaveCase& c, std::ostream* out) { *out << c.name; }

class SaveImageTest : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SaveImageTest, WritesAFileThatReadsBackWithTheSamePixels) {
  const SaveCase& c = GetParam();
  Image image{WIDTH, HEIGHT, std::vector<std::uint8_t>(WIDTH * HEIGHT * 4)};
  for (int y = 0; y < HEIGHT; ++y) {
    for (int x = 0; x < WIDTH; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * WIDTH + x) * 4;
      // Two flat halves meet at x = 32, and the points checked later, x = 8 and x = 56, are 24
      // pixels away from that edge. JPG works in small blocks, so the edge does not disturb the
      // colour there and a tolerance of 12 is enough.
      const bool left = x < WIDTH / 2;
      image.rgba[i] = left ? 220 : 20;
      image.rgba[i + 1] = 40;
      image.rgba[i + 2] = left ? 30 : 200;
      image.rgba[i + 3] = 255;
    }
  }
  TempFolder folder;
  // Neither "shots" nor "today" exists yet, so saving has to make both folders. Afterwards no file
  // with ".tmp" added to the name may remain.
  const std::filesystem::path file = folder.path / "shots" / "today" / c.fileName;
  ASSERT_TRUE(c.save(image, file));
  EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));

  const ImageLibrary images;
  SDL_Surface* loaded = IMG_Load(file.string().c_str());
  ASSERT_NE(loaded, nullptr) << IMG_GetError();
  // The loaded format depends on the file, and a JPG carries no alpha. After the conversion both
  // have four bytes in a known order, and the JPG's pixels count as opaque.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  ASSERT_NE(rgba, nullptr) << SDL_GetError();
  EXPECT_EQ(rgba->w, WIDTH);
  EXPECT_EQ(rgba->h, HEIGHT);
  const auto* pixels = static_cast<const std::uint8_t*>(rgba->pixels);
  const auto at = [&](int x, int y) {
    const std::uint8_t* p = pixels + y * rgba->pitch + x * 4;
    return Rgba{p[0], p[1], p[2], p[3]};
  };
  EXPECT_TRUE(Near(at(8, 24), {220, 40, 30, 255}, c.tolerance));
  EXPECT_TRUE(Near(at(56, 24), {20, 40, 200, 255}, c.tolerance));
  // Freed last, because the pointer that the lambda reads through points into this surface.
  SDL_FreeSurface(rgba);
}

TEST_P(SaveImageTest, RefusesAnImageWhosePixelsDoNotMatchItsSize) {
  const SaveCase& c = GetParam();
  LogCapture log;
  TempFolder folder;
  const std::filesystem::path file = folder.path / c.fileName;
  // One row of pixels, 256 bytes, where 64x48 needs 12288; reading on would leave the buffer. The
  // image after it agrees with its size of 0 by 0 and must still be refused, as there is nothing
  // to save.
  const Image shortPixels{WIDTH, HEIGHT, std::vector<std::uint8_t>(WIDTH * 4)};
  const Image empty{};
  // One reason for each refusal, for the caller to report; saving itself says nothing.
  for (const Image* image : {&shortPixels, &empty}) {
    const Status saved = c.save(*image, file);
    ASSERT_FALSE(saved);
    EXPECT_FALSE(saved.Error().empty());
  }
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(log.errors.empty());
}

TEST_P(SaveImageTest, FailsWithAReasonWhenTheFolderCannotBeMade) {
  const SaveCase& c = GetParam();
  LogCapture log;
  TempFolder folder;
  // A plain file where the parent folder should be.
  const std::filesystem::path blocker = folder.path / "blocker";
  // The stream is a temporary, so the file is written and closed at the end of this statement,
  // before the save runs into it.
  std::ofstream(blocker) << "not a folder";
  // A valid image, 2 * 2 * 4 = 16 bytes, so the refusal can come from the path alone.
  const Image image{2, 2, std::vector<std::uint8_t>(16, 255)};
  const Status saved = c.save(image, blocker / c.fileName);
  ASSERT_FALSE(saved);
  EXPECT_NE(saved.Error().find("blocker"), std::string::npos) << saved.Error();
  EXPECT_TRUE(log.errors.empty());
}

INSTANTIATE_TEST_SUITE_P(Formats, SaveImageTest,
                         ::testing::Values(SaveCase{"Png", "frame.png", &SavePng, 0},
                                           SaveCase{"Jpg", "frame.jpg", &SaveJpgAt90, 12}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// ---- Audio through SDL's dummy driver

// 16-bit mono PCM; the mixer converts it to its own 44.1 kHz stereo on load.
void WriteWav(const std::filesystem::path& file, int sampleRate, double seconds) {
  // A clip of 0.5 s at 22050 Hz has 11025 samples and 22050 bytes of data, two for each sample.
  const auto samples = static_cast<std::uint32_t>(sampleRate * seconds);
  const std::uint32_t dataBytes = samples * 2;
  std::ofstream out(file, std::ios::binary);
  // WAV stores numbers with the low byte first. Writing them byte by byte gives the same file
  // whatever the machine's own order is.
  const auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  const auto u16 = [&](std::uint16_t v) {
    out.put(static_cast<char>(v & 0xFF));
    out.put(static_cast<char>(v >> 8));
  };
  out.write("RIFF", 4);
  // The size counts everything after this field: 4 bytes of "WAVE", 24 of the format chunk, 8 of
  // the data chunk's header, which makes 36, and then the samples.
  u32(36 + dataBytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(static_cast<std::uint32_t>(sampleRate));
  // Bytes per second, then bytes per sample frame, then bits per sample: for mono 16-bit sound
  // these are twice the rate, 2 and 16, and they must agree with each other.
  u32(static_cast<std::uint32_t>(sampleRate) * 2);
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(dataBytes);
  for (std::uint32_t i = 0; i < samples; ++i) {
    // A quiet sine that stays well inside the 16-bit range. Going through int16_t first keeps the
    // bit pattern of the negative samples.
    u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(8000.0 * std::sin(i * 0.05))));
  }
}

// Members are built in order, so the driver variable is set before SetUp opens the device, and
// destroyed in reverse, so the device closes before its folder is removed and the variable
// restored.
class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(assets.path.empty());
    std::filesystem::create_directories(assets.path / "Sound");
    WriteWav(assets.path / "Sound" / "Beep.wav", 22050, 0.5);
    // It begins with the right four letters, so a check of those alone would let it pass; the
    // decoder has to reject it.
    std::ofstream(assets.path / "Sound" / "Broken.wav") << "RIFF but not really a wave";
    std::string error;
    device = SdlMixerAudioDevice::Create(assets.path, &error);
    ASSERT_NE(device, nullptr) << "the dummy driver should always open: " << error;
  }

  ScopedEnv driver{"SDL_AUDIODRIVER", "dummy"};
  TempFolder assets;
  std::unique_ptr<SdlMixerAudioDevice> device;
};

TEST_F(MixerTest, LoadsAClipWithItsLengthAndSharesRepeatedLoads) {
  const auto clip = device->LoadClip("Sound/Beep");
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->resourcePath, "Sound/Beep");
  EXPECT_NEAR(clip->lengthSeconds, 0.5, 0.01);
  EXPECT_GE(clip->deviceId, 0);
  EXPECT_FALSE(device->Silent());
  const auto again = device->LoadClip("Sound/Beep");
  ASSERT_NE(again, nullptr);
  // The same path gives the same device id, so playing a sound often does not load it again.
  EXPECT_EQ(again->deviceId, clip->deviceId);
}

TEST_F(MixerTest, MissingOrBrokenClipsAreNullWithAReason) {
  LogCapture log;
  EXPECT_EQ(device->LoadClip("Sound/Nothing"), nullptr);
  EXPECT_EQ(device->LoadClip("Sound/Broken"), nullptr);
  // Unlike the errors that repeat in every frame, these are one for each clip, in the order asked
  // for. The ASSERT keeps the lines below from indexing an empty list.
  ASSERT_EQ(log.errors.size(), 2u);
  EXPECT_NE(log.errors[0].find("Sound/Nothing"), std::string::npos) << log.errors[0];
  EXPECT_NE(log.errors[1].find("Sound/Broken"), std::string::npos) << log.errors[1];
}

TEST_F(MixerTest, PlayPauseStopStates) {
  const auto clip = device->LoadClip("Sound/Beep");
  ASSERT_NE(clip, nullptr);
  const int voice = device->CreateVoice();
  const int other = device->CreateVoice();
  ASSERT_GE(voice, 0);
  EXPECT_NE(voice, other);
  EXPECT_FALSE(device->IsPlaying(voice));

  // Looping, so "playing" cannot run out while the test looks.
  device->Play(voice, *clip, true, 0.8f);
  EXPECT_TRUE(device->IsPlaying(voice));
  EXPECT_FALSE(device->IsPlaying(other)) << "voices are separate channels";
  device->Pause(voice);
  EXPECT_FALSE(device->IsPlaying(voice));
  device->Play(voice, *clip, true, 0.8f);
  EXPECT_TRUE(device->IsPlaying(voice)) << "play after pause starts again";
  device->SetVolume(voice, 0.1f);
  EXPECT_TRUE(device->IsPlaying(voice));
  device->Stop(voice);
  EXPECT_FALSE(device->IsPlaying(voice));
  // Pausing a voice that has stopped must not fail or bring it back.
  device->Pause(voice);
  EXPECT_FALSE(device->IsPlaying(voice));
}

TEST_F(MixerTest, VoicesBeyondTheFirstChannelsStillPlay) {
  const auto clip = device->LoadClip("Sound/Beep");
  ASSERT_NE(clip, nullptr);
  int last = -1;
  // Voices are numbered from 0 without gaps, so the last of INITIAL_VOICES + 8 is INITIAL_VOICES +
  // 7. It lies past the first set of channels, and playing on it shows that the device has made
  // room.
  for (int i = 0; i < SdlMixerAudioDevice::INITIAL_VOICES + 8; ++i) last = device->CreateVoice();
  ASSERT_EQ(last, SdlMixerAudioDevice::INITIAL_VOICES + 7);
  device->Play(last, *clip, true, 1.0f);
  EXPECT_TRUE(device->IsPlaying(last));
}

TEST_F(MixerTest, UnknownVoicesAndClipsAreIgnored) {
  LogCapture log;
  const auto clip = device->LoadClip("Sound/Beep");
  ASSERT_NE(clip, nullptr);
  device->Play(5, *clip, true, 1.0f);  // no voice created yet
  EXPECT_FALSE(device->IsPlaying(5));
  const int voice = device->CreateVoice();
  // The id 42 did not come from this device. A number out of another device's table must not be
  // looked up in this one's, so the voice stays silent.
  AudioClip foreign;
  foreign.resourcePath = "Sound/Elsewhere";
  foreign.deviceId = 42;
  device->Play(voice, foreign, true, 1.0f);
  EXPECT_FALSE(device->IsPlaying(voice));
  EXPECT_FALSE(device->IsPlaying(-1));
  // Four calls above name an unknown voice or clip, yet two errors are expected, so not every such
  // call may log.
  EXPECT_EQ(log.errors.size(), 2u);
}

#if defined(OVALITH_TEST_ASSETS_DIR)
const std::filesystem::path SHIPPED_ASSETS = OVALITH_TEST_ASSETS_DIR;

TEST_F(MixerTest, AnOggBesideAWavIsTheOneLoaded) {
  // The built tap is an Ogg of 0.12 s; the WAV beside it lasts 0.5 s.
  std::filesystem::copy_file(SHIPPED_ASSETS / "Sound" / "Tap_ingame.ogg", assets.path / "Sound" / "Beep.ogg");
  // The copy comes before the first load of this path, since a clip loaded earlier would be shared
  // and the Ogg not seen. A length of 0.12 s and not 0.5 s tells which file was taken.
  const auto clip = device->LoadClip("Sound/Beep");
  ASSERT_NE(clip, nullptr);
  EXPECT_NEAR(clip->lengthSeconds, 0.12, 0.001);
  // The silent device must choose the same file and report the same length, so that whatever is
  // timed by a clip does not depend on whether sound works.
  SilentAudioDevice silent(assets.path);
  const auto same = silent.LoadClip("Sound/Beep");
  ASSERT_NE(same, nullptr);
  EXPECT_NEAR(same->lengthSeconds, 0.12, 0.001);
}

// What the build ships, played as the game plays it: SDL_mixer must decode each clip to exactly
// the length its file records (an Ogg padded by even a few frames would tick at every loop), the
// countdown tick stays exactly one 0.696 s period, and each music loop lasts over a minute.
TEST(ShippedClipsTest, EachDecodesToTheLengthItsFileRecords) {
  const ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  std::string error;
  const auto device = SdlMixerAudioDevice::Create(SHIPPED_ASSETS, &error);
  ASSERT_NE(device, nullptr) << error;
  // The tolerance below is half of this, about 11 microseconds at 44.1 kHz, so a clip that is
  // longer or shorter by a single frame fails.
  const double oneFrame = 1.0 / SdlMixerAudioDevice::FREQUENCY;
  for (const char* name : {"Default_click", "Tap_ingame", "Perfect_hit_01", "Perfect_hit_02", "Perfect_hit_03",
                           "Growing", "Game_over", "Timer", "Vorla_menu_music", "Vorla_ingame_music"}) {
    const std::string path = std::string("Sound/") + name;
    const std::filesystem::path file = FindClipFile(SHIPPED_ASSETS, path);
    ASSERT_FALSE(file.empty()) << path;
    const auto clip = device->LoadClip(path);
    ASSERT_NE(clip, nullptr) << path;
    EXPECT_NEAR(clip->lengthSeconds, ClipLengthSeconds(file), 0.5 * oneFrame) << path;
  }
  const auto timer = device->LoadClip("Sound/Timer");
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(FindClipFile(SHIPPED_ASSETS, "Sound/Timer").extension(), ".wav");
  // 30694 frames at 44.1 kHz are 0.69601 s. The count is checked to the frame because the tick
  // repeats, and a small error would add up from one loop to the next.
  EXPECT_NEAR(timer->lengthSeconds, 30694.0 * oneFrame, 0.5 * oneFrame);
  for (const char* music : {"Sound/Vorla_menu_music", "Sound/Vorla_ingame_music"}) {
    EXPECT_EQ(FindClipFile(SHIPPED_ASSETS, music).extension(), ".ogg") << music;
    const auto clip = device->LoadClip(music);
    ASSERT_NE(clip, nullptr) << music;
    EXPECT_GE(clip->lengthSeconds, 60.0) << music;
  }
}

// Files that are not whole Ogg Vorbis streams have no length, and nothing reads past their end.
TEST(OggLengthTest, DamagedOrForeignFilesHaveNone) {
  TempFolder folder;
  ASSERT_FALSE(folder.path.empty());
  std::ifstream in(SHIPPED_ASSETS / "Sound" / "Tap_ingame.ogg", std::ios::binary);
  // The extra parentheses around the first iterator make this a variable; without them it would be
  // read as the declaration of a function.
  const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The damage below writes at byte 29 and cuts at byte 58, so the file must be longer than that.
  ASSERT_GT(good.size(), 200u);
  const std::filesystem::path whole = folder.path / "whole.ogg";
  std::ofstream(whole, std::ios::binary) << good;
  // The whole copy must give its length first, or the zeros below could come from a reader that
  // fails on everything.
  EXPECT_NEAR(OggVorbisLengthSeconds(whole), 0.12, 0.001);

  struct Damage {
    const char* what;
    std::string bytes;
  };
  std::string notVorbis = good;
  // An Ogg page header has 27 bytes plus one for each segment. With one segment the packet starts
  // at byte 28 with its type, and "vorbis" follows from byte 29.
  notVorbis[29] = 'X';  // inside "vorbis" of the identification header
  std::string badVersion = good;
  // Byte 4, straight after "OggS", is the version of the page format, and 0 is the one the format
  // defines.
  badVersion[4] = 1;
  // The first 58 bytes are the opening page alone, 28 bytes of page header and 30 of
  // identification header, so no sound follows. Ten bytes end inside the 27 that a page header
  // needs, and a reader must check what is left before it reads on.
  const std::vector<Damage> damages = {
      {"empty", ""},
      {"headers only", good.substr(0, 58)},
      {"not Ogg", "RIFF....WAVEfmt "},
      {"not Vorbis", notVorbis},
      {"unknown page version", badVersion},
      {"cut inside a page header", good.substr(0, 10)},
  };
  for (const Damage& d : damages) {
    const std::filesystem::path file = folder.path / "damaged.ogg";
    // The same file is used for every case, so it is emptied first. The temporary stream closes at
    // the end of the statement, which puts the bytes on disk before they are read.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << d.bytes;
    EXPECT_EQ(OggVorbisLengthSeconds(file), 0.0) << d.what;
  }
  EXPECT_EQ(OggVorbisLengthSeconds(folder.path / "missing.ogg"), 0.0);
}

// A long stream is measured off its tail, which must walk whole to the file's end: a damaged
// last page, or a cut one, is not taken for the end of the stream.
TEST(OggLengthTest, ALongStreamIsMeasuredOffAWholeTail) {
  TempFolder folder;
  ASSERT_FALSE(folder.path.empty());
  std::ifstream in(SHIPPED_ASSETS / "Sound" / "Vorla_menu_music.ogg", std::ios::binary);
  const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(good.size(), 200u * 1024u) << "the test wants a stream longer than the tail read";
  // Every Ogg page begins with "OggS", so the last occurrence is taken as the start of the last
  // page.
  const std::size_t lastPage = good.rfind("OggS");
  ASSERT_NE(lastPage, std::string::npos);
  const std::filesystem::path file = folder.path / "music.ogg";
  std::ofstream(file, std::ios::binary) << good;
  const double whole = OggVorbisLengthSeconds(file);
  EXPECT_GE(whole, 60.0);
  std::string damaged = good;
  damaged[lastPage + 3] = 'X';  // "OggX": the walk from the start finds it too, and gives up
  std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged;
  EXPECT_EQ(OggVorbisLengthSeconds(file), 0.0);
  // Cut inside its last page's header: the pages before it still give a length, the one the
  // walk from the start gives, a little shorter than the whole.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << good.substr(0, lastPage + 10);
  const double cut = OggVorbisLengthSeconds(file);
  // The lost page holds less than a second of sound. The lower bound shows that the earlier pages
  // are used; the upper one, that no length is made up for the missing part.
  EXPECT_GT(cut, whole - 1.0);
  EXPECT_LE(cut, whole);
}
#endif

// Stands outside MixerTest, whose SetUp demands a device that opens. The folder exists, so the
// driver's name is what makes this fail.
TEST(MixerOpenTest, NoAudioDeviceGivesNullAndAReason) {
  const ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
  std::string error;
  EXPECT_EQ(SdlMixerAudioDevice::Create(".", &error), nullptr);
  EXPECT_FALSE(error.empty());
}

// ---- The window, driven by SDL's offscreen video driver and events pushed by hand

TEST(SdlWindowDisplayTest, HeadlessDriversAreNoDisplay) {
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "another test left SDL video running";
  // SDL can start its video with either of these, so a probe that looked no further than a
  // successful start would report a display that nobody can see.
  for (const char* driver : {"offscreen", "dummy"}) {
    const ScopedEnv video("SDL_VIDEODRIVER", driver);
    EXPECT_FALSE(SdlWindow::DisplayAvailable()) << driver;
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "the probe leaves video as it found it";
  }
}

// The tests push events into SDL's queue and look at what one Poll makes of them. A skip or a
// failed ASSERT in SetUp keeps the body from running, so the window is not checked again there.
class SdlWindowTest : public ::testing::Test {
 protected:
  static constexpr int W = 200;
  static constexpr int H = 100;

  void SetUp() override {
    LogCapture quiet;  // the offscreen driver may have no accelerated renderer; that warning is expected
    std::string error;
    window = SdlWindow::Create(W, H, "Ovalith test", OVL_TEST_FONT_DIR, &error);
    if (!window) GTEST_SKIP() << "SDL has no offscreen video driver here: " << error;
    ASSERT_EQ(window->Renderer().Width(), W);
    ASSERT_EQ(window->Renderer().Height(), H);
    Poll();  // whatever the driver queued on creation
  }

  // Begins with a fresh FrameInput each time, so a button still held or a position still known in
  // a later poll must come from the window's own memory.
  FrameInput Poll() {
    FrameInput input;
    window->PollInput(input);
    return input;
  }

  // SDL copies the event into its queue, so the local may go out of scope. A result of 1 means it
  // was queued; 0 would mean that a filter dropped it.
  static void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

  // The default stands for a real mouse. SDL_TOUCH_MOUSEID marks the mouse events that SDL makes
  // up from touches.
  static void PushButton(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event event{};
    event.type = type;
    event.button.which = which;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.x = x;
    event.button.y = y;
    Push(event);
  }

  static void PushKey(Uint32 type, SDL_Keycode key, bool repeat = false) {
    SDL_Event event{};
    event.type = type;
    event.key.keysym.sym = key;
    event.key.repeat = repeat ? 1 : 0;
    Push(event);
  }

  // SDL gives touch positions as fractions of the window, from 0 to 1, while mouse positions come
  // in whole units.
  static void PushFinger(Uint32 type, SDL_FingerID finger, float x, float y) {
    SDL_Event event{};
    event.type = type;
    event.tfinger.fingerId = finger;
    event.tfinger.x = x;
    event.tfinger.y = y;
    Push(event);
  }

  static void PushWindow(SDL_WindowEventID id) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = static_cast<Uint8>(id);
    Push(event);
  }

  ScopedEnv video{"SDL_VIDEODRIVER", "offscreen"};
  // Keeps the machine's GL stack out of these tests; input handling does not depend on it.
  ScopedEnv renderDriver{"SDL_RENDER_DRIVER", "software"};
  // Declared last, so the window closes while both driver variables are still in force.
  std::unique_ptr<SdlWindow> window;
};

// A text field has the keyboard: typing, Backspace (held, it repeats) and Enter reach the
// frame; Space types instead of tapping; Escape stays the back key. Without it none of them
// is typing.
TEST_F(SdlWindowTest, TextInputFillsTheFramesTypingOnlyWhileAFieldHasTheKeyboard) {
  const auto pushText = [](const char* text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // The event's text is a small array of fixed size; snprintf cuts what does not fit and ends it
    // with a zero.
    std::snprintf(event.text.text, sizeof event.text.text, "%s", text);
    Push(event);
  };
  EXPECT_FALSE(window->TextInput());
  pushText("a");
  PushKey(SDL_KEYDOWN, SDLK_BACKSPACE);
  PushKey(SDL_KEYDOWN, SDLK_RETURN);
  FrameInput input = Poll();
  // What arrives without a field is thrown away, not kept: the "a" must not turn up in the poll
  // after the field has opened.
  EXPECT_EQ(input.typed, "");
  EXPECT_EQ(input.backspaces, 0);
  EXPECT_FALSE(input.enterDown);

  window->SetTextInput(true);
  EXPECT_TRUE(window->TextInput());
  pushText("Ann");
  // The last two bytes are one letter in UTF-8 and must come through unchanged. The space in the
  // result belongs to this event; the Space key pushed below adds none, as the characters come
  // from text events and not from keys.
  pushText(" B\xC3\xB6");
  PushKey(SDL_KEYDOWN, SDLK_SPACE);
  PushKey(SDL_KEYUP, SDLK_SPACE);
  PushKey(SDL_KEYDOWN, SDLK_BACKSPACE);
  PushKey(SDL_KEYDOWN, SDLK_BACKSPACE, true);
  input = Poll();
  EXPECT_EQ(input.typed, "Ann B\xC3\xB6");
  EXPECT_EQ(input.backspaces, 2);
  EXPECT_FALSE(input.pointerDown) << "Space types while the field has the keyboard";
  EXPECT_FALSE(input.pointerUp);
  PushKey(SDL_KEYDOWN, SDLK_KP_ENTER);
  PushKey(SDL_KEYDOWN, SDLK_ESCAPE);
  input = Poll();
  EXPECT_TRUE(input.enterDown);
  EXPECT_TRUE(input.backDown);
  EXPECT_EQ(input.typed, "") << "typing is per frame";

  window->SetTextInput(false);
  PushKey(SDL_KEYDOWN, SDLK_SPACE);
  input = Poll();
  EXPECT_TRUE(input.pointerDown) << "Space taps again";
}

TEST_F(SdlWindowTest, MouseClickIsDownHeldThenUp) {
  PushButton(SDL_MOUSEBUTTONDOWN, 50, 40);
  FrameInput input = Poll();
  EXPECT_TRUE(input.pointerDown);
  EXPECT_TRUE(input.pointerHeld);
  EXPECT_FALSE(input.pointerUp);
  EXPECT_EQ(input.pointerPosition, glm::vec2(50, 40));

  // An empty queue must not clear the state: held and position last between events, while down and
  // up mark the frame of the change.
  input = Poll();  // nothing new: still held, same place, no edges
  EXPECT_FALSE(input.pointerDown);
  EXPECT_TRUE(input.pointerHeld);
  EXPECT_EQ(input.pointerPosition, glm::vec2(50, 40));

  PushButton(SDL_MOUSEBUTTONUP, 60, 45);
  input = Poll();
  EXPECT_TRUE(input.pointerUp);
  EXPECT_FALSE(input.pointerHeld);
  EXPECT_EQ(input.pointerPosition, glm::vec2(60, 45));
}

TEST_F(SdlWindowTest, AQuickTapBetweenTwoFramesIsPressedThenReleasedInTheNext) {
  // Down and up between two polls (a quick click, or a tap in a browser): the release waits a
  // frame, so whatever is pressed sees its press before the release.
  PushButton(SDL_MOUSEBUTTONDOWN, 50, 40);
  PushButton(SDL_MOUSEBUTTONUP, 52, 41);
  FrameInput input = Poll();
  EXPECT_TRUE(input.pointerDown);
  EXPECT_FALSE(input.pointerUp);
  EXPECT_TRUE(input.pointerHeld);
  // The press reports where it began and the release, one frame later, where it ended. Reporting
  // the final position at once would put the press on the wrong spot.
  EXPECT_EQ(input.pointerPosition, glm::vec2(50, 40));
  input = Poll();
  EXPECT_FALSE(input.pointerDown);
  EXPECT_TRUE(input.pointerUp);
  EXPECT_FALSE(input.pointerHeld);
  EXPECT_EQ(input.pointerPosition, glm::vec2(52, 41));
  input = Poll();
  EXPECT_FALSE(input.pointerUp) << "released once";
}

TEST_F(SdlWindowTest, TouchCountsOnceAndUsesOutputPixels) {
  // SDL's mouse echo of a touch can come first; it must not press on its own.
  PushButton(SDL_MOUSEBUTTONDOWN, 50, 50, SDL_TOUCH_MOUSEID);
  FrameInput input = Poll();
  EXPECT_FALSE(input.pointerDown);
  EXPECT_FALSE(input.pointerHeld);

  PushFinger(SDL_FINGERDOWN, 7, 0.25f, 0.5f);
  input = Poll();
  EXPECT_TRUE(input.pointerDown);
  // A fraction of (0.25, 0.5) in a window of 200x100 is the pixel (50, 50).
  EXPECT_EQ(input.pointerPosition, glm::vec2(0.25f * W, 0.5f * H));

  PushFinger(SDL_FINGERDOWN, 8, 0.9f, 0.9f);
  PushFinger(SDL_FINGERMOTION, 7, 0.5f, 0.75f);
  PushFinger(SDL_FINGERMOTION, 8, 0.8f, 0.8f);  // a second finger does not steer
  // All three events fall into one frame. Finger 7 still leads, so the pointer ends at (100, 75)
  // and not where finger 8 went.
  input = Poll();
  EXPECT_FALSE(input.pointerDown) << "a second finger is no second press";
  EXPECT_EQ(input.pointerPosition, glm::vec2(0.5f * W, 0.75f * H));

  PushButton(SDL_MOUSEBUTTONUP, 50, 50, SDL_TOUCH_MOUSEID);
  input = Poll();
  EXPECT_FALSE(input.pointerUp) << "the echoed mouse release is ignored";
  EXPECT_TRUE(input.pointerHeld);
  PushFinger(SDL_FINGERUP, 7, 0.5f, 0.75f);
  input = Poll();
  EXPECT_TRUE(input.pointerUp);
  EXPECT_FALSE(input.pointerHeld);
}

TEST_F(SdlWindowTest, SpaceTapsAtTheCentreUnlessTheMouseIsHeld) {
  PushKey(SDL_KEYDOWN, SDLK_SPACE);
  // A held key repeats its press; the repeat must not count as another tap.
  PushKey(SDL_KEYDOWN, SDLK_SPACE, true);
  FrameInput input = Poll();
  EXPECT_TRUE(input.pointerDown);
  EXPECT_EQ(input.pointerPosition, glm::vec2(W / 2.0f, H / 2.0f));
  PushKey(SDL_KEYUP, SDLK_SPACE);
  input = Poll();
  EXPECT_TRUE(input.pointerUp);
  EXPECT_FALSE(input.pointerHeld);

  PushButton(SDL_MOUSEBUTTONDOWN, 10, 10);
  Poll();
  PushKey(SDL_KEYDOWN, SDLK_SPACE);
  PushKey(SDL_KEYUP, SDLK_SPACE);
  // Both the press and the release of Space are ignored here. If the release alone got through, it
  // would end the mouse's press while the button is still down.
  input = Poll();
  EXPECT_FALSE(input.pointerDown);
  EXPECT_FALSE(input.pointerUp) << "Space does not release the mouse's press";
  EXPECT_TRUE(input.pointerHeld);
  EXPECT_EQ(input.pointerPosition, glm::vec2(10, 10));
}

TEST_F(SdlWindowTest, BackKeysAndCloseButton) {
  // SDLK_AC_BACK is the key SDL reports for Android's back button. No key release is pushed in
  // between, so the repeat flag alone tells the second event from a new press.
  for (const SDL_Keycode key : {SDLK_ESCAPE, SDLK_AC_BACK}) {
    PushKey(SDL_KEYDOWN, key);
    EXPECT_TRUE(Poll().backDown) << key;
    PushKey(SDL_KEYDOWN, key, true);
    EXPECT_FALSE(Poll().backDown) << "a held key does not repeat back";
  }
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  Push(quit);
  EXPECT_TRUE(Poll().quitRequested);
  EXPECT_FALSE(Poll().quitRequested);
}

TEST_F(SdlWindowTest, PausesWhileMinimisedHiddenOrUnfocused) {
  struct Case {
    SDL_WindowEventID away;
    SDL_WindowEventID back;
  };
  const Case cases[] = {{SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED},
                        {SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_SHOWN},
                        {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED}};
  for (const Case& c : cases) {
    EXPECT_FALSE(window->Paused());
    // The press and the leaving share a poll. The release may go to another window and not arrive
    // here, so a press kept until then would stay held for good.
    PushButton(SDL_MOUSEBUTTONDOWN, 10, 10);
    PushWindow(c.away);
    const FrameInput input = Poll();
    EXPECT_TRUE(window->Paused()) << int(c.away);
    EXPECT_FALSE(input.pointerHeld) << "a press cut off by leaving is dropped";

    // Coming back ends the wait; the pushed events are already queued, so nothing blocks long.
    PushWindow(c.back);
    FrameInput waited;
    // Handles the queued event itself. Each pass has to end unpaused, because the next begins by
    // checking just that.
    window->WaitWhilePaused(waited);
    EXPECT_FALSE(window->Paused()) << int(c.back);
    EXPECT_FALSE(waited.quitRequested);
  }
}

TEST_F(SdlWindowTest, CloseButtonQuitsWhilePaused) {
  PushWindow(SDL_WINDOWEVENT_MINIMIZED);
  Poll();
  ASSERT_TRUE(window->Paused());
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  Push(quit);
  FrameInput input;
  window->WaitWhilePaused(input);
  EXPECT_TRUE(input.quitRequested);
  // Closing ends the wait without ending the pause, so the caller must look at quitRequested
  // afterwards and not take the return as a sign that the window is back.
  EXPECT_TRUE(window->Paused());
}

}  // namespace
}  // namespace ovl
