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
  // The picture as JPEG bytes; a backend that can draw can encode. std::nullopt with *error set
  // when it cannot.
  virtual std::optional<std::vector<std::uint8_t>> EncodeJpgImage(const Image& image, int quality,
                                                                  std::string* error) const {
    (void)image;
    (void)quality;
    if (error != nullptr) *error = "nothing in this build encodes pictures";
    return std::nullopt;
  }
};

bool SavePng(const Image& image, const std::filesystem::path& file);
bool SaveJpg(const Image& image, const std::filesystem::path& file, int quality);
// The JPEG file's bytes in memory, for a caller that writes them itself; std::nullopt with
// *error set when the image cannot be encoded.
std::optional<std::vector<std::uint8_t>> EncodeJpg(const Image& image, int quality, std::string* error = nullptr);

}  // namespace ovl
