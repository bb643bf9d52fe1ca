// The blender for translucent triangles drawn into memory: it must cover exactly the pixels
// SDL's software renderer fills (the opaque triangles it borders are SDL's), blend each pixel
// of a shared edge once, and blend with source alpha.

#include <gtest/gtest.h>

#include <SDL.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/sdl/TriangleBlend.h"

namespace ovl {
namespace {

constexpr int W = 48;
constexpr int H = 40;

struct Pixels {
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(W * H * 4, 0);
  PixelTarget Target() { return {bytes.data(), W, H, W * 4}; }
  const std::uint8_t* At(int x, int y) const { return &bytes[static_cast<std::size_t>((y * W + x) * 4)]; }
};

BlendVertex V(float x, float y, std::uint8_t alpha, std::uint8_t r = 255, std::uint8_t g = 255, std::uint8_t b = 255) {
  return {x, y, r, g, b, alpha};
}

TEST(TriangleBlendTest, CoversExactlyThePixelsSdlFills) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_RGBA32);
  ASSERT_NE(surface, nullptr);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  ASSERT_NE(renderer, nullptr);
  std::mt19937 random(5);
  // Corners off the target too, and both windings.
  std::uniform_real_distribution<float> x(-8.0f, W + 8.0f);
  std::uniform_real_distribution<float> y(-8.0f, H + 8.0f);
  for (int trial = 0; trial < 200; ++trial) {
    const std::array<SDL_FPoint, 3> p{{{x(random), y(random)}, {x(random), y(random)}, {x(random), y(random)}}};
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
    SDL_RenderClear(renderer);
    const SDL_Vertex sdl[3] = {{p[0], {255, 255, 255, 255}, {0, 0}},
                               {p[1], {255, 255, 255, 255}, {0, 0}},
                               {p[2], {255, 255, 255, 255}, {0, 0}}};
    SDL_RenderGeometry(renderer, nullptr, sdl, 3, nullptr, 0);
    SDL_RenderFlush(renderer);

    Pixels ours;
    BlendTriangle(ours.Target(), V(p[0].x, p[0].y, 255), V(p[1].x, p[1].y, 255), V(p[2].x, p[2].y, 255));
    const auto* theirs = static_cast<const std::uint8_t*>(surface->pixels);
    int mismatches = 0;
    for (int row = 0; row < H; ++row)
      for (int col = 0; col < W; ++col)
        mismatches += (theirs[row * surface->pitch + col * 4 + 3] != 0) != (ours.At(col, row)[3] != 0);
    ASSERT_EQ(mismatches, 0) << "triangle " << trial << ": (" << p[0].x << ", " << p[0].y << ") (" << p[1].x
                             << ", " << p[1].y << ") (" << p[2].x << ", " << p[2].y << ")";
  }
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}

TEST(TriangleBlendTest, TrianglesSharingAnEdgeBlendEachPixelOnce) {
  // A translucent quad split along either diagonal, and a fan about an inner point: every pixel
  // inside gets the one blend, none twice (darker) or never (a gap).
  struct Case {
    const char* name;
    std::vector<std::array<BlendVertex, 3>> triangles;
  };
  const BlendVertex a = V(4, 3, 128), b = V(40, 5, 128), c = V(44, 36, 128), d = V(2, 33, 128), m = V(21, 17, 128);
  const Case cases[] = {{"one diagonal", {{a, b, c}, {a, c, d}}},
                        {"other diagonal", {{a, b, d}, {b, c, d}}},
                        {"fan", {{a, b, m}, {b, c, m}, {c, d, m}, {d, a, m}}}};
  Pixels whole;
  BlendTriangle(whole.Target(), a, b, c);
  BlendTriangle(whole.Target(), a, c, d);  // the reference: any pixel with alpha 128
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    Pixels pixels;
    for (const auto& t : testCase.triangles) BlendTriangle(pixels.Target(), t[0], t[1], t[2]);
    int covered = 0;
    for (int row = 0; row < H; ++row)
      for (int col = 0; col < W; ++col) {
        const int alpha = pixels.At(col, row)[3];
        ASSERT_TRUE(alpha == 0 || alpha == 128) << "pixel " << col << ", " << row << " has alpha " << alpha;
        EXPECT_EQ(alpha, whole.At(col, row)[3]) << "pixel " << col << ", " << row;
        covered += alpha != 0;
      }
    EXPECT_GT(covered, 900);
  }
}

TEST(TriangleBlendTest, BlendsWithSourceAlphaAndInterpolatesTheColours) {
  Pixels pixels;
  for (std::size_t i = 0; i < pixels.bytes.size(); i += 4) {
    pixels.bytes[i + 2] = 255;  // opaque blue
    pixels.bytes[i + 3] = 255;
  }
  // Uniform: (200, 100, 0) at alpha 128 over blue.
  BlendTriangle(pixels.Target(), V(0, 0, 128, 200, 100, 0), V(20, 0, 128, 200, 100, 0), V(0, 20, 128, 200, 100, 0));
  const std::uint8_t* p = pixels.At(3, 3);
  EXPECT_EQ(p[0], (200 * 128 + 127) / 255);
  EXPECT_EQ(p[1], (100 * 128 + 127) / 255);
  EXPECT_EQ(p[2], (255 * 127 + 127) / 255);
  EXPECT_EQ(p[3], 255);
  // Shaded: alpha from 255 at the left edge to 0 at the right, across a band.
  Pixels band;
  BlendTriangle(band.Target(), V(0, 0, 255), V(40, 0, 0), V(40, 10, 0));
  BlendTriangle(band.Target(), V(0, 0, 255), V(40, 10, 0), V(0, 10, 255));
  const int left = band.At(2, 5)[3];
  const int middle = band.At(20, 5)[3];
  const int right = band.At(37, 5)[3];
  EXPECT_GT(left, middle);
  EXPECT_GT(middle, right);
  EXPECT_NEAR(middle, 255 * (40.0 - 20.5) / 40.0, 2.0);
}

TEST(TriangleBlendTest, ClipsToTheTargetAndSkipsWhatCannotShow) {
  Pixels pixels;
  // Far larger than the target: every pixel, nothing written past it (the vector would notice).
  BlendTriangle(pixels.Target(), V(-1e7f, -1e7f, 255), V(1e7f, -1e6f, 255), V(0, 1e7f, 255));
  for (int row = 0; row < H; ++row)
    for (int col = 0; col < W; ++col) ASSERT_EQ(pixels.At(col, row)[3], 255);
  Pixels untouched;
  BlendTriangle(untouched.Target(), V(-30, -30, 255), V(-2, -30, 255), V(-30, -2, 255));  // off the target
  BlendTriangle(untouched.Target(), V(5, 5, 255), V(30, 30, 255), V(10, 10, 255));      // no area
  BlendTriangle(untouched.Target(), V(5, 5, 0), V(30, 5, 0), V(5, 30, 0));              // invisible
  for (std::uint8_t byte : untouched.bytes) ASSERT_EQ(byte, 0);
}

}  // namespace
}  // namespace ovl
