#pragma once
// Whole-file reads and crash-safe writes. Every file the game writes is written whole or not at
// all: a temporary file in the same folder, flushed to disk, then renamed over the old one.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ovl {

// Creates missing parent folders. The temporary file is path + ".tmp"; a leftover from an
// earlier crash is simply overwritten.
bool WriteFileAtomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                     std::string* error = nullptr);
bool WriteFileAtomic(const std::filesystem::path& path, std::string_view text, std::string* error = nullptr);

// Appends the text at the end of the file (created if missing) and flushes it to disk. A crash
// can cut off only what this call appended; what was there stays.
bool AppendToFile(const std::filesystem::path& path, std::string_view text, std::string* error = nullptr);

enum class ReadStatus {
  Ok,
  Missing,         // nothing at that path (a dangling link counts as nothing)
  NotRegularFile,  // a folder, a pipe, a device or a socket: never opened for reading
  TooLarge,        // a regular file longer than the caller will hold
  Failed,          // there, but it could not be opened or read to its end
};

struct FileContents {
  ReadStatus status = ReadStatus::Failed;
  std::vector<std::uint8_t> bytes;  // the whole file when Ok, else empty
  std::string error;                // one phrase naming the path, empty when Ok
};

// Reads a regular file whole. Anything else is refused before it is opened (and again after, in
// case it was swapped in between), so a pipe in place of a save can never hang the game.
FileContents ReadRegularFile(const std::filesystem::path& path, std::size_t maxBytes = SIZE_MAX);

// The whole file; std::nullopt with *error set if it is missing, not a regular file, or cannot be
// opened or read.
std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::filesystem::path& path,
                                                       std::string* error = nullptr);

// Moves a damaged file aside under the first free name of path + suffix, path + suffix + ".1",
// path + suffix + ".2", ... ("info.dat" -> "info.dat.bad", then "info.dat.bad.1"), never
// replacing one kept aside earlier. Returns the name it now has, or std::nullopt with *error set
// when it stayed where it was.
std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& path, std::string_view suffix,
                                               std::string* error = nullptr);

// How many names MoveAside tries before it gives up (the first one and the numbered ones).
inline constexpr int MAX_KEPT_ASIDE = 1000;

// Called with the path of every file that was just written, appended to or moved aside:
// a platform whose files live in memory until it copies them out (the browser) hooks in here.
// Null, the default, calls nothing.
using FileWrittenHook = void (*)(const std::filesystem::path& path);
void SetFileWrittenHook(FileWrittenHook hook);

namespace testing {
// Simulates the process dying between writing the temporary file and the rename: while set,
// WriteFileAtomic writes and flushes the temporary file, then returns false without renaming.
void SetFailBeforeRename(bool fail);
// Faults that a test running as root cannot make for real. While set, reading exactly this file
// fails after it was opened, with this error number (EACCES, EIO); 0 clears it.
void SetReadFault(const std::filesystem::path& path, int errorNumber);
// While set, MoveAside fails as if the rename had failed with this error number (EROFS); 0 clears.
void SetMoveAsideFault(int errorNumber);
}  // namespace testing

}  // namespace ovl
