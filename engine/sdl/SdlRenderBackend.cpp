#include "engine/sdl/SdlRenderBackend.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/sdl/TriangleBlend.h"

namespace ovl {

namespace {

// Fonts are opened per size; a UI that animates its text size would otherwise keep every size.
constexpr std::size_t MAX_CACHED_FONTS = 32;
// Larger than any screen; guards FreeType against absurd requests.
constexpr int MAX_TEXT_PIXEL_SIZE = 2048;

Uint8 ToByte(float channel) {
  if (!(channel > 0.0f)) return 0;  // also catches NaN
  if (channel >= 1.0f) return 255;
  return static_cast<Uint8>(std::lround(channel * 255.0f));
}

SDL_Color ToSdlColor(const Color& color) {
  return {ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)};
}

}  // namespace

void SdlRenderBackend::FontCloser::operator()(TTF_Font* font) const { TTF_CloseFont(font); }

void SdlRenderBackend::TextureDestroyer::operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }

void SdlRenderBackend::SurfaceFreer::operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }

SdlRenderBackend::SdlRenderBackend(SDL_Renderer* sdlRenderer, std::filesystem::path fonts, SDL_Surface* surface,
                                   bool multisampledTarget)
    : renderer(sdlRenderer), target(surface), multisampled(multisampledTarget), fontDir(std::move(fonts)) {
  if (target != nullptr && (target->format == nullptr || target->format->format != SDL_PIXELFORMAT_RGBA32)) {
    target = nullptr;  // the blender writes RGBA32 only; SDL blends into anything else
  }
  if (target != nullptr) polygonFill = MakeAggPolygonFill();
  if (!ttf.Ok()) LogOnce("ttf", "text will not be drawn: " + ttf.Error());
  if (renderer == nullptr) {
    LogOnce("renderer", "render backend created without an SDL renderer; nothing will be drawn");
    return;
  }
  if (SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND) != 0) {
    LogOnce("blend", WithSdlError("SDL_SetRenderDrawBlendMode failed"));
  }
  // A few texels, all read at the centre, so no sample ever falls off the edge.
  whiteTexture.reset(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 4, 4));
  const std::vector<Uint32> white(16, 0xffffffffu);
  if (!whiteTexture || SDL_UpdateTexture(whiteTexture.get(), nullptr, white.data(), 16) != 0 ||
      SDL_SetTextureBlendMode(whiteTexture.get(), SDL_BLENDMODE_BLEND) != 0) {
    // Translucent triangles are then blended untextured: the same picture, only slower.
    LogOnce("white-texture", WithSdlError("cannot make the texture translucent triangles are drawn through"));
    whiteTexture.reset();
  }
}

// Textures and fonts go before the renderer and TTF (members are destroyed in reverse order,
// and the renderer outlives this object by contract).
SdlRenderBackend::~SdlRenderBackend() = default;

int SdlRenderBackend::Width() const {
  int width = 0;
  int height = 0;
  if (renderer == nullptr || SDL_GetRendererOutputSize(renderer, &width, &height) != 0) return 0;
  return width;
}

int SdlRenderBackend::Height() const {
  int width = 0;
  int height = 0;
  if (renderer == nullptr || SDL_GetRendererOutputSize(renderer, &width, &height) != 0) return 0;
  return height;
}

void SdlRenderBackend::BeginFrame(const Color& clear) {
  pending.clear();  // whatever an unfinished frame left is cleared away anyway
  if (renderer == nullptr) return;
  // Set every frame: anything else touching the renderer may have changed it.
  if (SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND) != 0) {
    LogOnce("blend", WithSdlError("SDL_SetRenderDrawBlendMode failed"));
  }
  const SDL_Color c = ToSdlColor(clear);
  if (SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a) != 0 || SDL_RenderClear(renderer) != 0) {
    LogOnce("clear", WithSdlError("clearing the frame failed"));
  }
}

void SdlRenderBackend::DrawTriangles(std::span<const DrawVertex> vertices, std::span<const int> indices,
                                     TextureId texture) {
  if (renderer == nullptr || vertices.empty()) return;
  constexpr std::size_t LIMIT = static_cast<std::size_t>(std::numeric_limits<int>::max());
  if (vertices.size() > LIMIT || indices.size() > LIMIT) {
    LogOnce("geometry-size", "skipped a mesh too large to draw in one call");
    return;
  }

  scratch.resize(vertices.size());
  std::transform(vertices.begin(), vertices.end(), scratch.begin(), [](const DrawVertex& v) {
    return SDL_Vertex{{v.x, v.y}, ToSdlColor(v.color), {v.u, v.v}};
  });

  if (texture != 0) {
    const auto found = textures.find(texture);
    if (found == textures.end()) {
      // Drawing it untextured would paint a solid block where the text should be.
      LogOnce("unknown-texture", "skipped a draw with texture " + std::to_string(texture) +
                                     ", which does not exist (destroyed or never made)");
      return;
    }
    Flush();
    if (DrawScaledQuad(found->second, vertices, indices)) return;
    if (!found->second.texture && !MakeSdlTexture(found->second)) return;
    // SDL checks the indices against the vertex count itself and refuses the draw if one is off.
    if (SDL_RenderGeometry(renderer, found->second.texture.get(), scratch.data(), static_cast<int>(scratch.size()),
                           indices.empty() ? nullptr : indices.data(), static_cast<int>(indices.size())) != 0) {
      LogOnce("geometry", WithSdlError("SDL_RenderGeometry failed"));
    }
    return;
  }

  // Untextured triangles wait in order, opaque and translucent ones in separate runs, so that a
  // run goes to SDL in one call with the cheapest blending that gives the same pixels.
  const int vertexCount = static_cast<int>(scratch.size());
  const std::size_t count = indices.empty() ? scratch.size() : indices.size();
  if (count % 3 != 0) {
    LogOnce("geometry", "skipped a mesh whose index count is not a multiple of three");
    return;
  }
  if (std::any_of(indices.begin(), indices.end(), [vertexCount](int i) { return i < 0 || i >= vertexCount; })) {
    LogOnce("geometry", "skipped a mesh with an index outside its vertices");
    return;
  }
  const auto at = [&](std::size_t k) -> const SDL_Vertex& {
    return scratch[indices.empty() ? k : static_cast<std::size_t>(indices[k])];
  };
  for (std::size_t k = 0; k < count; k += 3) {
    const SDL_Vertex& a = at(k);
    const SDL_Vertex& b = at(k + 1);
    const SDL_Vertex& c = at(k + 2);
    const bool opaque = a.color.a == 255 && b.color.a == 255 && c.color.a == 255;
    if (opaque != pendingOpaque) Flush();
    pendingOpaque = opaque;
    pending.push_back(a);
    pending.push_back(b);
    pending.push_back(c);
  }
}

void SdlRenderBackend::FillPolygon(std::span<const glm::vec2> points, std::span<const int> contourEnds,
                                   const Color& color) {
  if (!FillsPolygons() || renderer == nullptr || points.empty()) return;
  // What SDL and the triangle runs hold goes first, so the drawing order stays.
  Flush();
  if (SDL_RenderFlush(renderer) != 0) LogOnce("flush", WithSdlError("SDL_RenderFlush failed"));
  if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) {
    LogOnce("lock", WithSdlError("cannot lock the target to fill shapes into it"));
    return;
  }
  const PixelTarget pixels{static_cast<std::uint8_t*>(target->pixels), target->w, target->h, target->pitch};
  polygonFill->Fill(pixels, points, contourEnds, color);
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
}

void SdlRenderBackend::Flush() {
  if (pending.empty()) return;
  if (renderer == nullptr) {
    pending.clear();
    return;
  }
  if (!pendingOpaque && target != nullptr) {
    // Drawing into memory: what SDL has queued goes first, then these are blended in place.
    if (SDL_RenderFlush(renderer) != 0) LogOnce("flush", WithSdlError("SDL_RenderFlush failed"));
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) {
      LogOnce("lock", WithSdlError("cannot lock the target to blend into it"));
    } else {
      const PixelTarget pixels{static_cast<std::uint8_t*>(target->pixels), target->w, target->h, target->pitch};
      const auto blend = [](const SDL_Vertex& v) {
        return BlendVertex{v.position.x, v.position.y, v.color.r, v.color.g, v.color.b, v.color.a};
      };
      for (std::size_t k = 0; k + 2 < pending.size(); k += 3)
        BlendTriangle(pixels, blend(pending[k]), blend(pending[k + 1]), blend(pending[k + 2]));
      if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    }
    pending.clear();
    return;
  }
  // Opaque: SDL fills the triangles straight into the target, which gives what blending them
  // would. Translucent: untextured, SDL would blend each triangle through a scratch surface
  // made and freed for it; through a white texture it blends pixel by pixel in place, with the
  // vertex colours, and allocates nothing.
  SDL_Texture* through = nullptr;
  if (!pendingOpaque && whiteTexture) {
    through = whiteTexture.get();
    for (SDL_Vertex& v : pending) v.tex_coord = {0.5f, 0.5f};
  }
  if (SDL_SetRenderDrawBlendMode(renderer, pendingOpaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND) != 0) {
    LogOnce("blend", WithSdlError("SDL_SetRenderDrawBlendMode failed"));
  }
  if (SDL_RenderGeometry(renderer, through, pending.data(), static_cast<int>(pending.size()), nullptr, 0) != 0) {
    LogOnce("geometry", WithSdlError("SDL_RenderGeometry failed"));
  }
  pending.clear();
}

TTF_Font* SdlRenderBackend::Font(int pixelSize, bool bold) {
  const std::pair key{pixelSize, bold};
  if (const auto found = fonts.find(key); found != fonts.end()) return found->second.get();
  if (fonts.size() >= MAX_CACHED_FONTS) fonts.clear();

  const std::filesystem::path file = fontDir / (bold ? BOLD_FONT_FILE : REGULAR_FONT_FILE);
  FaceBytes& face = faces[bold ? 1 : 0];
  if (!face.read) {
    face.read = true;
    // A font file is some 50 KiB; one far larger is not ours and is opened as a file instead.
    if (auto bytes = ReadRegularFile(file, 16u << 20)) face.bytes = std::move(*bytes);
  }
  SDL_RWops* from = face.bytes.empty() ? nullptr : SDL_RWFromConstMem(face.bytes.data(), static_cast<int>(face.bytes.size()));
  FontHandle font(from != nullptr ? TTF_OpenFontRW(from, 1, pixelSize) : TTF_OpenFont(file.string().c_str(), pixelSize));
  if (!font) {
    // One line per face is enough: every size of a missing file fails the same way.
    LogOnce("font:" + file.string(),
            WithSdlError("cannot open font '" + file.string() + "' at " + std::to_string(pixelSize) + " px"));
  }
  TTF_Font* result = font.get();
  fonts.emplace(key, std::move(font));
  return result;
}

TextTexture SdlRenderBackend::RenderText(std::string_view text, int pixelSize, bool bold) {
  if (text.empty() || renderer == nullptr || !ttf.Ok()) return {};
  if (pixelSize <= 0 || pixelSize > MAX_TEXT_PIXEL_SIZE) {
    LogOnce("text-size", "cannot draw text at " + std::to_string(pixelSize) + " px (allowed 1.." +
                             std::to_string(MAX_TEXT_PIXEL_SIZE) + ")");
    return {};
  }
  TTF_Font* font = Font(pixelSize, bold);
  if (font == nullptr) return {};

  const std::string terminated(text);
  // Several lines are set one under the other, each centred.
  const bool multiline = terminated.find('\n') != std::string::npos;
  if (multiline) TTF_SetFontWrappedAlign(font, TTF_WRAPPED_ALIGN_CENTER);
  SDL_Surface* surface = multiline ? TTF_RenderUTF8_Blended_Wrapped(font, terminated.c_str(), SDL_Color{255, 255, 255, 255}, 0)
                                   : TTF_RenderUTF8_Blended(font, terminated.c_str(), SDL_Color{255, 255, 255, 255});
  if (surface == nullptr) {
    LogOnce("render-text", WithSdlError("TTF_RenderUTF8_Blended failed for \"" + terminated + "\""));
    return {};
  }
  const int width = surface->w;
  const int height = surface->h;
  // Drawing into memory, the picture itself is drawn from (DrawScaledQuad), and SDL's copy of it
  // is made only for a draw that needs SDL (text turned or slanted): most text never does.
  Texture made{nullptr, SurfaceHandle(surface)};
  const bool keepPicture = target != nullptr && surface->format->format == SDL_PIXELFORMAT_ARGB8888;
  if (!keepPicture) {
    const bool madeTexture = MakeSdlTexture(made);
    made.source.reset();
    if (!madeTexture) return {};
  }

  TextureId id = 0;
  do {
    id = nextTextureId++;
  } while (id == 0 || textures.contains(id));  // 0 means "no texture"; skip ids still in use after a wrap
  textures.emplace(id, std::move(made));
  return {id, width, height};
}

bool SdlRenderBackend::MakeSdlTexture(Texture& texture) {
  if (texture.source == nullptr) return false;
  texture.texture.reset(SDL_CreateTextureFromSurface(renderer, texture.source.get()));
  if (!texture.texture) {
    LogOnce("text-texture", WithSdlError("SDL_CreateTextureFromSurface failed for text"));
    return false;
  }
  if (SDL_SetTextureBlendMode(texture.texture.get(), SDL_BLENDMODE_BLEND) != 0 ||
      SDL_SetTextureScaleMode(texture.texture.get(), SDL_ScaleModeLinear) != 0) {
    LogOnce("text-texture-mode", WithSdlError("cannot set blending or scaling on a text texture"));
  }
  return true;
}

void SdlRenderBackend::DestroyTexture(TextureId id) { textures.erase(id); }

bool SdlRenderBackend::DrawScaledQuad(const Texture& texture, std::span<const DrawVertex> vertices,
                                      std::span<const int> indices) {
  SDL_Surface* source = texture.source.get();
  if (source == nullptr || target == nullptr || vertices.size() != 4 || indices.size() != 6) return false;
  // An upright quad with the whole texture on it, one colour: corners 0 and 2 opposite.
  const DrawVertex& a = vertices[0];
  const DrawVertex& c = vertices[2];
  const DrawVertex& b = vertices[1];
  const DrawVertex& d = vertices[3];
  const bool upright = b.y == a.y && b.x == c.x && d.x == a.x && d.y == c.y && a.x < c.x && a.y < c.y;
  const bool whole = a.u == 0 && a.v == 0 && b.u == 1 && b.v == 0 && c.u == 1 && c.v == 1 && d.u == 0 && d.v == 1;
  const SDL_Color tint = ToSdlColor(a.color);
  const auto same = [&](const DrawVertex& v) {
    const SDL_Color t = ToSdlColor(v.color);
    return t.r == tint.r && t.g == tint.g && t.b == tint.b && t.a == tint.a;
  };
  if (!upright || !whole || !same(b) || !same(c) || !same(d)) return false;
  // Whole pixels, as SDL places a rectangle it is given in floats.
  const SDL_Rect where{static_cast<int>(a.x), static_cast<int>(a.y), static_cast<int>(c.x - a.x),
                       static_cast<int>(c.y - a.y)};
  if (where.w <= 0 || where.h <= 0) return true;
  // What SDL holds goes first, so the drawing order stays.
  if (SDL_RenderFlush(renderer) != 0) LogOnce("flush", WithSdlError("SDL_RenderFlush failed"));
  if (where.w == source->w && where.h == source->h) {
    // At its own size it is blended straight from its picture.
    BlendTinted(source, where, tint);
    return true;
  }
  if (where.w > MAX_TEXT_PIXEL_SIZE * 8 || where.h > MAX_TEXT_PIXEL_SIZE * 8) return false;
  if (!stretched || stretched->w < where.w || stretched->h < where.h) {
    // Room for a large number growing as it pops in at once, not a step a frame.
    const int w = std::max({where.w, stretched ? stretched->w : 0, target->w / 2});
    const int h = std::max({where.h, stretched ? stretched->h : 0, target->h / 4});
    stretched.reset(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!stretched) {
      LogOnce("stretch", WithSdlError("cannot make the surface scaled text is drawn through"));
      return false;
    }
  }
  SDL_Rect inside{0, 0, where.w, where.h};
  if (SDL_SoftStretchLinear(source, nullptr, stretched.get(), &inside) != 0) {
    LogOnce("stretch", WithSdlError("cannot scale text"));
    return false;
  }
  BlendTinted(stretched.get(), where, tint);
  return true;
}

void SdlRenderBackend::BlendTinted(SDL_Surface* from, const SDL_Rect& where, SDL_Color tint) {
  // The picture's top left where.w x where.h pixels (ARGB8888), tinted and blended over the
  // target (RGBA32) as SDL blends a colour- and alpha-modulated surface. Blending by hand, not
  // through SDL_BlitSurface: a change of modulation there remakes the surface's blit map, which
  // allocates.
  const int x0 = std::max(where.x, 0);
  const int y0 = std::max(where.y, 0);
  const int x1 = std::min(where.x + where.w, target->w);
  const int y1 = std::min(where.y + where.h, target->h);
  if (x0 >= x1 || y0 >= y1) return;
  const auto div255 = [](unsigned v) { return (v + 1 + (v >> 8)) >> 8; };  // v / 255, rounded down, for v < 65536
  for (int y = y0; y < y1; ++y) {
    const auto* in = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(from->pixels) + (y - where.y) * from->pitch) +
                     (x0 - where.x);
    Uint8* out = static_cast<Uint8*>(target->pixels) + y * target->pitch + x0 * 4;
    for (int x = x0; x < x1; ++x, ++in, out += 4) {
      const Uint32 p = *in;
      const unsigned a = div255(((p >> 24) & 0xff) * tint.a);
      if (a == 0) continue;
      const unsigned r = div255(((p >> 16) & 0xff) * tint.r);
      const unsigned g = div255(((p >> 8) & 0xff) * tint.g);
      const unsigned b = div255((p & 0xff) * tint.b);
      const unsigned keep = 255 - a;
      out[0] = static_cast<Uint8>(div255(r * a + out[0] * keep));
      out[1] = static_cast<Uint8>(div255(g * a + out[1] * keep));
      out[2] = static_cast<Uint8>(div255(b * a + out[2] * keep));
      out[3] = static_cast<Uint8>(a + div255(out[3] * keep));
    }
  }
}

void SdlRenderBackend::EndFrame() {
  Flush();
  if (renderer != nullptr) SDL_RenderPresent(renderer);
}

bool SdlRenderBackend::ReadPixels(Image& out) {
  Flush();
  if (renderer == nullptr) return false;
  int width = 0;
  int height = 0;
  if (SDL_GetRendererOutputSize(renderer, &width, &height) != 0 || width <= 0 || height <= 0) {
    LogOnce("read-size", WithSdlError("cannot read the frame: no output size"));
    return false;
  }
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(), width * 4) != 0) {
    LogOnce("read-pixels", WithSdlError("SDL_RenderReadPixels failed"));
    return false;
  }
  out.width = width;
  out.height = height;
  out.rgba = std::move(pixels);
  return true;
}

void SdlRenderBackend::LogOnce(const std::string& key, const std::string& message) {
  if (loggedFailures.insert(key).second) Log::Error(message);
}

}  // namespace ovl
