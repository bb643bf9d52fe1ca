#pragma once
// SDL_ttf and SDL_image keep process-wide state that the window, the offscreen target and the
// image savers share. These guards count their users so only the last one out shuts a library
// down (IMG_Quit does not count calls by itself).

#include <string>
#include <string_view>

namespace ovl {

class TtfLibrary {
 public:
  TtfLibrary();
  ~TtfLibrary();
  TtfLibrary(const TtfLibrary&) = delete;
  TtfLibrary& operator=(const TtfLibrary&) = delete;

  bool Ok() const { return ok; }
  const std::string& Error() const { return error; }

 private:
  bool ok = false;
  std::string error;
};

struct ImageApi;

// Loads the PNG and JPG codecs (opening SDL_image the first time).
class ImageLibrary {
 public:
  ImageLibrary();
  ~ImageLibrary();
  ImageLibrary(const ImageLibrary&) = delete;
  ImageLibrary& operator=(const ImageLibrary&) = delete;

  bool Ok() const { return ok; }
  const std::string& Error() const { return error; }
  // SDL_image's functions; only while Ok().
  const ImageApi& Api() const { return *api; }

 private:
  bool ok = false;
  const ImageApi* api = nullptr;
  std::string error;
};

// "what: <SDL's last error>", for log lines and error strings.
std::string WithSdlError(std::string_view what);

}  // namespace ovl
