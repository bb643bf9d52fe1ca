#include "FileIo.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace ovl::synth {

namespace {
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

std::string LastSystemError() { return errno != 0 ? std::strerror(errno) : "unknown error"; }
}  // namespace

bool WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                         std::string& error) {
  std::filesystem::path temporary = path;
  temporary += ".tmp";
  errno = 0;
  std::FILE* raw = std::fopen(temporary.c_str(), "wb");
  if (raw == nullptr) {
    error = LastSystemError();
    return false;
  }
  FileHandle file(raw);
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
  const bool closed = std::fclose(file.release()) == 0;
  std::error_code ec;
  if (!written || !closed) {
    error = LastSystemError();
    std::filesystem::remove(temporary, ec);
    return false;
  }
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    error = ec.message();
    std::filesystem::remove(temporary, ec);
    return false;
  }
  return true;
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::filesystem::path& path,
                                                       std::string& error) {
  errno = 0;
  FileHandle file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    error = LastSystemError();
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[65536];
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0)
    bytes.insert(bytes.end(), chunk, chunk + got);
  if (std::ferror(file.get()) != 0) {
    error = "read failed";
    return std::nullopt;
  }
  return bytes;
}

}  // namespace ovl::synth
