// PNG and JPG saving for screenshots and share images. The image is encoded in memory and then
// written through WriteFileAtomic, so a crash leaves either the old file or the whole new one.

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>

#include "engine/Files.h"
#include "engine/RenderBackend.h"
#include "engine/sdl/LazyLibraries.h"
#include "engine/sdl/SdlLibraries.h"

namespace ovl {

namespace {

// A growable in-memory file for SDL_image to write into; SDL has only fixed-size memory streams.
struct MemoryFile {
  std::vector<std::uint8_t> bytes;
  // May lie past the end of bytes after a seek; the next write fills the gap with zeros.
  std::size_t position = 0;
};

// Works only on a stream whose data1 EncodeImage has pointed at a living MemoryFile.
MemoryFile& FileOf(SDL_RWops* ops) { return *static_cast<MemoryFile*>(ops->hidden.unknown.data1); }

Sint64 SDLCALL MemorySize(SDL_RWops* ops) { return static_cast<Sint64>(FileOf(ops).bytes.size()); }

// Moves the position without touching the bytes and returns the new offset, or -1 through
// SDL_SetError. In a 100-byte file, -20 from RW_SEEK_END gives 80, while -120 is refused and
// leaves the position as it was.
Sint64 SDLCALL MemorySeek(SDL_RWops* ops, Sint64 offset, int whence) {
  MemoryFile& file = FileOf(ops);
  Sint64 base = 0;
  switch (whence) {
    case RW_SEEK_SET: base = 0; break;
    case RW_SEEK_CUR: base = static_cast<Sint64>(file.position); break;
    case RW_SEEK_END: base = static_cast<Sint64>(file.bytes.size()); break;
    default: return SDL_SetError("unknown seek origin %d", whence);
  }
  const Sint64 target = base + offset;
  if (target < 0) return SDL_SetError("seek before the start of the image buffer");
  file.position = static_cast<std::size_t>(target);
  return target;
}

std::size_t SDLCALL MemoryRead(SDL_RWops*, void*, std::size_t, std::size_t) {
  SDL_SetError("the image buffer is write-only");
  return 0;
}

std::size_t SDLCALL MemoryWrite(SDL_RWops* ops, const void* data, std::size_t size, std::size_t count) {
  // Has to come before the overflow test, which divides by size.
  if (size == 0 || count == 0) return 0;
  if (count > std::numeric_limits<std::size_t>::max() / size) {
    SDL_SetError("image write too large");
    return 0;
  }
  MemoryFile& file = FileOf(ops);
  const std::size_t total = size * count;
  // Grows only by what reaches past the end: 8 bytes written at position 10 of a 12-byte file
  // overwrite two and extend it to 18. An encoder can therefore seek back and patch a header
  // without losing what follows.
  if (file.position + total > file.bytes.size()) file.bytes.resize(file.position + total);
  std::memcpy(file.bytes.data() + file.position, data, total);
  file.position += total;
  return count;
}

// The stream is freed by its owner below, never by whoever closes it.
int SDLCALL MemoryClose(SDL_RWops*) { return 0; }

// SDL_FreeRW releases only the SDL_RWops structure from SDL_AllocRW and does not call its close
// function; the MemoryFile is a separate object.
struct RwFreer {
  void operator()(SDL_RWops* ops) const { SDL_FreeRW(ops); }
};
struct SurfaceFreer {
  void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};

enum class ImageFormat { Png, Jpg };

const char* FormatName(ImageFormat format) { return format == ImageFormat::Png ? "PNG" : "JPG"; }

// The encoded file in memory, or why it cannot be made.
Result<std::vector<std::uint8_t>> EncodeImage(const Image& image, ImageFormat format, int quality) {
  const auto fail = [](std::string message) { return Fail(std::move(message)); };
  // The width limit keeps image.width * 4, the pitch passed to SDL as an int, from overflowing.
  if (image.width <= 0 || image.height <= 0 || image.width > std::numeric_limits<int>::max() / 4)
    return fail("image is " + std::to_string(image.width) + "x" + std::to_string(image.height));
  // Rows are tightly packed, four bytes a pixel, so a 2x3 image must hold exactly 24 bytes. A
  // shorter buffer would have SDL read past its end.
  const std::size_t expected =
      static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4;
  if (image.rgba.size() != expected)
    return fail("expected " + std::to_string(expected) + " bytes of RGBA, got " + std::to_string(image.rgba.size()));

  // Stays alive until the function returns, so SDL_image cannot be shut down by another user while
  // this image is being encoded.
  const ImageLibrary images;
  if (!images.Ok()) return fail(images.Error());

  // SDL wants a mutable pointer, but saving only reads the pixels.
  void* pixels = const_cast<std::uint8_t*>(image.rgba.data());
  const std::unique_ptr<SDL_Surface, SurfaceFreer> surface(SDL_CreateRGBSurfaceWithFormatFrom(
      pixels, image.width, image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA32));
  if (!surface) return fail(WithSdlError("SDL_CreateRGBSurfaceWithFormatFrom failed"));

  // Declared before the stream that points to it, so it is destroyed after the stream.
  MemoryFile encoded;
  const std::unique_ptr<SDL_RWops, RwFreer> stream(SDL_AllocRW());
  if (!stream) return fail(WithSdlError("SDL_AllocRW failed"));
  stream->type = SDL_RWOPS_UNKNOWN;
  stream->size = MemorySize;
  stream->seek = MemorySeek;
  stream->read = MemoryRead;
  stream->write = MemoryWrite;
  stream->close = MemoryClose;
  stream->hidden.unknown.data1 = &encoded;

  const ImageApi& img = images.Api();
  // The 0 tells SDL_image not to close the stream when it is done; stream's deleter frees it.
  const int result = format == ImageFormat::Png ? img.SavePNG_RW(surface.get(), stream.get(), 0)
                                                : img.SaveJPG_RW(surface.get(), stream.get(), 0, quality);
  // A save that reports success but wrote nothing counts as a failure too.
  if (result != 0 || encoded.bytes.empty()) return fail(WithSdlError("encoding failed"));
  return std::move(encoded.bytes);
}

// Encoding finishes before the file is touched, so a failed encode leaves an existing file as it
// was.
Status SaveImage(const Image& image, const std::filesystem::path& file, ImageFormat format, int quality) {
  const auto encoded = EncodeImage(image, format, quality);
  if (!encoded) return Fail(std::string("cannot encode ") + FormatName(format) + ": " + encoded.Error());
  return WriteOutputFile(file, std::span<const std::uint8_t>(*encoded));
}

}  // namespace

Status SavePng(const Image& image, const std::filesystem::path& file) {
  // The 0 is a filler: EncodeImage passes quality on only for JPG.
  return SaveImage(image, file, ImageFormat::Png, 0);
}

Status SaveJpg(const Image& image, const std::filesystem::path& file, int quality) {
  // Out-of-range qualities are pulled in rather than refused: 0 becomes 1 and 250 becomes 100.
  return SaveImage(image, file, ImageFormat::Jpg, std::clamp(quality, 1, 100));
}

Result<std::vector<std::uint8_t>> EncodeJpg(const Image& image, int quality) {
  return EncodeImage(image, ImageFormat::Jpg, std::clamp(quality, 1, 100));
}

}  // namespace ovl
