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
  // White text on transparent, drawn tinted through the vertex colours. pixelSize is the font's
  // height in pixels; bold picks the bold face.
  virtual TextTexture RenderText(std::string_view text, int pixelSize, bool bold) = 0;
  virtual void DestroyTexture(TextureId id) = 0;
  // Shows the frame (the window presents; offscreen keeps it for reading).
  virtual void EndFrame() = 0;
  virtual bool ReadPixels(Image& out) = 0;
};

// Encodes the image and writes it as WriteOutputFile does. They never log: the caller reports a
// failure's reason ("cannot encode PNG: image is 0x0", or why the file could not be written).
Status SavePng(const Image& image, const std::filesystem::path& file);
Status SaveJpg(const Image& image, const std::filesystem::path& file, int quality);
// The JPEG file's bytes in memory, for a caller that writes them itself, or why the image cannot
// be encoded.
Result<std::vector<std::uint8_t>> EncodeJpg(const Image& image, int quality);

}  // namespace ovl
