/*
 * Moves whole files between disk and memory through C stdio, handing failures back as text. A
 * write reaches the target's name only after the temporary file is fully written and closed.
 */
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

Status WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::filesystem::path temporary = path;
  temporary += ".tmp";
  errno = 0;
  std::FILE* raw = std::fopen(temporary.c_str(), "wb");
  if (raw == nullptr) return Fail(LastSystemError());
  FileHandle file(raw);
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
  // Buffered bytes may only reach the disk here, so a failed close counts as a failed write.
  // release() keeps the handle from closing the file a second time.
  const bool closed = std::fclose(file.release()) == 0;
  std::error_code ec;
  if (!written || !closed) {
    std::string reason = LastSystemError();
    std::filesystem::remove(temporary, ec);
    return Fail(std::move(reason));
  }
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    // Taken before remove() reuses ec and overwrites the rename's error.
    std::string reason = ec.message();
    std::filesystem::remove(temporary, ec);
    return Fail(std::move(reason));
  }
  return {};
}

Result<std::vector<std::uint8_t>> ReadWholeFile(const std::filesystem::path& path) {
  errno = 0;
  FileHandle file(std::fopen(path.c_str(), "rb"));
  if (!file) return Fail(LastSystemError());
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[65536];
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0)
    bytes.insert(bytes.end(), chunk, chunk + got);
  // fread returns 0 both at the end and on an error, and ferror tells them apart; an empty file
  // gives an empty vector.
  if (std::ferror(file.get()) != 0) return Fail("read failed");
  return bytes;
}

}  // namespace ovl::synth
