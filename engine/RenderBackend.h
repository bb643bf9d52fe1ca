#pragma once
// What drawing needs from the platform: clear, coloured (optionally textured) triangles in
// pixels, text turned into textures, and reading the finished frame back.
// The window and the offscreen backend implement it with the same SDL renderer code.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Color.h"
#include "engine/Result.h"

namespace ovl {

struct DrawVertex {
  float x = 0.0f;  // pixels, origin top left
  float y = 0.0f;
  Color color;
  float u = 0.0f;
  float v = 0.0f;
};

using TextureId = std::uint32_t;  // 0 = none

struct TextTexture {
  TextureId id = 0;
  int width = 0;
  int height = 0;
};

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // row-major, 4 bytes a pixel
};

class RenderBackend {
 public:
  virtual ~RenderBackend() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual void BeginFrame(const Color& clear) = 0;
  // indices may be empty (then every three vertices are a triangle).
  virtual void DrawTriangles(std::span<const DrawVertex> vertices, std::span<const int> indices,
                             TextureId texture = 0) = 0;
  // Whether FillPolygon is there: a rasteriser that fills a shape from its outline in one pass,
  // each edge pixel blended by the share of its area the shape covers. Without one a caller
  // sends the shape's triangles.
  virtual bool FillsPolygons() const { return false; }
  // Fills the contours (points in pixels; contourEnds[k] is one past the last point of contour
  // k) with the non-zero rule, in drawing order with the triangles. Only when FillsPolygons.
  virtual void FillPolygon(std::span<const glm::vec2> /*points*/, std::span<const int> /*contourEnds*/,
                           const Color& /*color*/) {}
  // Whether triangle edges come out anti-aliased by themselves (a multisampled target), so that
  // a caller sending triangles needs no feathered fringe around them.
  virtual bool AntialiasesTriangles() const { return false; }
  // White text on transparent, drawn tinted through the vertex colours. pixelSize is the font's
  // height in pixels; bold picks the bold face.
  virtual TextTexture RenderText(std::string_view text, int pixelSize, bool bold) = 0;
  virtual void DestroyTexture(TextureId id) = 0;
  // Shows the frame (the window presents; offscreen keeps it for reading).
  virtual void EndFrame() = 0;
  virtual bool ReadPixels(Image& out) = 0;
  // The picture as JPEG bytes; a backend that can draw can encode, and says why when it cannot.
  virtual Result<std::vector<std::uint8_t>> EncodeJpgImage(const Image& image, int quality) const {
    (void)image;
    (void)quality;
    return Fail("nothing in this build encodes pictures");
  }
};

// Encodes the image and writes it as WriteOutputFile does. They never log: the caller reports a
// failure's reason ("cannot encode PNG: image is 0x0", or why the file could not be written).
Status SavePng(const Image& image, const std::filesystem::path& file);
Status SaveJpg(const Image& image, const std::filesystem::path& file, int quality);
// The JPEG file's bytes in memory, for a caller that writes them itself, or why the image cannot
// be encoded.
Result<std::vector<std::uint8_t>> EncodeJpg(const Image& image, int quality);

}  // namespace ovl
