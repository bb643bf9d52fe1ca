/*
 * Gives fuzz targets a fatal check, file helpers, a per-process scratch folder and a log recorder.
 * A target calls FreshFolder for an empty folder, fills it with WriteAll and reads results back
 * through Files or ReadAll. Setup failures go through Check, which ends the process.
 */
#include "fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <unistd.h>

namespace ovl::fuzz {

namespace fs = std::filesystem;

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  // Abort runs no static destructors, so the scratch folder outlives a failed check.
  std::abort();
}

namespace {
// The scratch folder of this process, removed again when it exits.
struct ScratchFolder {
  fs::path path;
  ScratchFolder() {
    std::error_code ec;
    const fs::path base = fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0
                              ? fs::path("/dev/shm")
                              : fs::temp_directory_path();
    // The process id keeps parallel runs apart: process 4321 uses ovalith-fuzz-4321.
    path = base / ("ovalith-fuzz-" + std::to_string(::getpid()));
  }
  ~ScratchFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};
}  // namespace

const fs::path& FreshFolder() {
  static const ScratchFolder scratch;
  const fs::path& folder = scratch.path;
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::create_directories(folder, ec);
  Check(!ec, "the scratch folder can be made");
  return folder;
}

std::vector<std::uint8_t> ReadAll(const fs::path& file) {
  // A file that can't be opened yields an empty vector, same as an empty file.
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& file, std::span<const std::uint8_t> bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing first flushes the buffer, so a late write error still reaches the check.
  out.close();
  Check(static_cast<bool>(out), "the input can be written to the scratch folder");
}

std::map<std::string, std::vector<std::uint8_t>> Files(const fs::path& folder) {
  std::map<std::string, std::vector<std::uint8_t>> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (entry.is_regular_file()) files[entry.path().filename().string()] = ReadAll(entry.path());
  }
  return files;
}

// The sink holds this, and lines is declared before previous so it exists once logging arrives.
// Nested captures must end in reverse order.
LogCapture::LogCapture()
    : previous(Log::SetSink([this](LogLevel level, std::string_view message, const GameObject*) {
        lines.push_back({level, std::string(message)});
      })) {}

LogCapture::~LogCapture() { Log::SetSink(std::move(previous)); }

}  // namespace ovl::fuzz
