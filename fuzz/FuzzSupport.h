#pragma once
// What every fuzz target shares: a check that stops the run with one line, a scratch folder of
// its own for the readers that read files, and the log lines a reader wrote.
// Each target is one file that defines the libFuzzer entry point,
//   extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// built with libFuzzer by scripts/fuzz.sh and, in the normal build, with ReplayMain.cpp, which
// feeds it every file of the target's seed corpus.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "engine/Log.h"

namespace ovl::fuzz {

// Prints "fuzz check failed: what" and aborts, which libFuzzer and the replay both report.
void Check(bool ok, const char* what);

// An empty folder for this input: the same one each time, emptied first. Under /dev/shm when
// there is one, so the fsync of every save costs nothing.
const std::filesystem::path& FreshFolder();

std::vector<std::uint8_t> ReadAll(const std::filesystem::path& file);
void WriteAll(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);
// Every regular file in the folder by name, with its bytes.
std::map<std::string, std::vector<std::uint8_t>> Files(const std::filesystem::path& folder);

// Collects the log lines written while it lives (and prints none).
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  struct Line {
    LogLevel level;
    std::string text;
  };
  const std::vector<Line>& Lines() const { return lines; }

 private:
  std::vector<Line> lines;
  Log::Sink previous;
};

}  // namespace ovl::fuzz
