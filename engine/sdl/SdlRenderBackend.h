#pragma once
// RenderBackend over an SDL renderer: clears, draws vertex-coloured (optionally textured)
// triangles, turns text into textures with the DejaVu fonts and reads the frame back.
// The window and the offscreen target both draw through this one class.
//
// Untextured triangles wait, in drawing order, in runs of opaque and of translucent ones, and a
// run goes out in one go when the other kind comes, or text, the end of the frame or a read:
// opaque runs to SDL without blending (it fills them straight in, the same pixels blending
// would give), translucent runs blended without a scratch surface per triangle. A steady frame
// allocates nothing.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <SDL.h>
#include <SDL_ttf.h>

#include "engine/RenderBackend.h"
#include "engine/sdl/PolygonFill.h"
#include "engine/sdl/SdlLibraries.h"

namespace ovl {

class SdlRenderBackend : public RenderBackend {
 public:
  static constexpr const char* REGULAR_FONT_FILE = "DejaVuSans.ttf";
  static constexpr const char* BOLD_FONT_FILE = "DejaVuSans-Bold.ttf";

  // The renderer is borrowed and must outlive this backend. fontDir holds the two font files.
  // target, when given, is the RGBA32 surface a software renderer draws into: shapes are then
  // filled into it from their outlines (PolygonFill) and translucent triangles blended into it
  // directly (TriangleBlend), much faster than SDL can. multisampled says that the renderer
  // anti-aliases the edges of triangles itself (a multisampled GL target).
  SdlRenderBackend(SDL_Renderer* renderer, std::filesystem::path fontDir, SDL_Surface* target = nullptr,
                   bool multisampled = false);
  ~SdlRenderBackend() override;
  SdlRenderBackend(const SdlRenderBackend&) = delete;
  SdlRenderBackend& operator=(const SdlRenderBackend&) = delete;

  int Width() const override;
  int Height() const override;
  void BeginFrame(const Color& clear) override;
  void DrawTriangles(std::span<const DrawVertex> vertices, std::span<const int> indices,
                     TextureId texture = 0) override;
  bool FillsPolygons() const override { return target != nullptr && polygonFill != nullptr; }
  void FillPolygon(std::span<const glm::vec2> points, std::span<const int> contourEnds, const Color& color) override;
  bool AntialiasesTriangles() const override { return multisampled; }
  // The rasteriser shapes are filled with when drawing into memory (AGG unless told otherwise;
  // the benchmark compares others).
  void SetPolygonFill(std::unique_ptr<PolygonFill> fill) { polygonFill = std::move(fill); }
  TextTexture RenderText(std::string_view text, int pixelSize, bool bold) override;
  void DestroyTexture(TextureId id) override;
  void EndFrame() override;
  // Reads what has been drawn so far (triangles still waiting are drawn first); on a window call it before EndFrame, because a presented
  // back buffer has undefined contents.
  bool ReadPixels(Image& out) override;
  Result<std::vector<std::uint8_t>> EncodeJpgImage(const Image& image, int quality) const override {
    return EncodeJpg(image, quality);
  }

  std::size_t TextureCount() const { return textures.size(); }

 private:
  struct FontCloser {
    void operator()(TTF_Font* font) const;
  };
  struct TextureDestroyer {
    void operator()(SDL_Texture* texture) const;
  };
  struct SurfaceFreer {
    void operator()(SDL_Surface* surface) const;
  };
  using FontHandle = std::unique_ptr<TTF_Font, FontCloser>;
  using TextureHandle = std::unique_ptr<SDL_Texture, TextureDestroyer>;
  using SurfaceHandle = std::unique_ptr<SDL_Surface, SurfaceFreer>;
  // A texture and, drawing into memory, the picture it was made from (for scaled draws); there
  // the texture is made only when SDL has to draw it.
  struct Texture {
    TextureHandle texture;
    SurfaceHandle source;
  };

  // Drawing into memory, a text's quad is blended from the picture it was made from: at its own
  // size straight, at another size stretched first into a scratch surface kept from draw to
  // draw (SDL does the same through a pair of surfaces made and freed for every such draw).
  // False when the draw is no such quad (SDL draws it then).
  bool DrawScaledQuad(const Texture& texture, std::span<const DrawVertex> vertices, std::span<const int> indices);
  void BlendTinted(SDL_Surface* from, const SDL_Rect& where, SDL_Color tint);
  // SDL's texture of the kept picture, blended and smoothly scaled; false (logged once) if SDL
  // cannot make it.
  bool MakeSdlTexture(Texture& texture);

  // Sends the waiting run of untextured triangles to SDL.
  void Flush();
  // Null (logged once) when the face cannot be opened at that size.
  TTF_Font* Font(int pixelSize, bool bold);
  // Logs each kind of failure the first time only, so a broken frame does not flood the log.
  void LogOnce(const std::string& key, const std::string& message);

  // Declared first so it is released last, after the fonts below are closed.
  TtfLibrary ttf;
  SDL_Renderer* renderer;
  SDL_Surface* target;  // null unless drawing into memory
  bool multisampled;
  std::unique_ptr<PolygonFill> polygonFill;
  std::filesystem::path fontDir;
  // Each face's file, read once: every size opens from these bytes instead of the file again
  // (FreeType read each opening in a few hundred small reads and seeks). Declared before the
  // fonts, which read from them, so they are released after.
  struct FaceBytes {
    bool read = false;
    std::vector<std::uint8_t> bytes;  // empty when the file could not be read
  };
  std::array<FaceBytes, 2> faces;  // regular, bold
  std::map<std::pair<int, bool>, FontHandle> fonts;  // a null entry remembers a failed open
  std::unordered_map<TextureId, Texture> textures;
  SurfaceHandle stretched;  // the scratch of DrawScaledQuad, as large as the largest draw so far
  TextureId nextTextureId = 1;
  std::vector<SDL_Vertex> scratch;  // reused between draws
  // Untextured triangles not yet sent, three vertices each, all opaque or all translucent.
  std::vector<SDL_Vertex> pending;
  bool pendingOpaque = false;
  TextureHandle whiteTexture;  // what translucent triangles are drawn through; null if it failed
  std::set<std::string> loggedFailures;
};

}  // namespace ovl
