#pragma once
// Whole-file reads and crash-safe writes. Every file the game writes is written whole or not at
// all: a temporary file in the same folder, flushed to disk, then renamed over the old one.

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

// The whole file; std::nullopt with *error set if it cannot be opened or read.
std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::filesystem::path& path,
                                                       std::string* error = nullptr);

// Moves a damaged file aside to path + suffix ("info.dat" -> "info.dat.bad"), replacing an older
// one of that name.
bool MoveAside(const std::filesystem::path& path, std::string_view suffix, std::string* error = nullptr);

// Called with the path of every file that was just written or moved aside, after the rename:
// a platform whose files live in memory until it copies them out (the browser) hooks in here.
// Null, the default, calls nothing.
using FileWrittenHook = void (*)(const std::filesystem::path& path);
void SetFileWrittenHook(FileWrittenHook hook);

namespace testing {
// Simulates the process dying between writing the temporary file and the rename: while set,
// WriteFileAtomic writes and flushes the temporary file, then returns false without renaming.
void SetFailBeforeRename(bool fail);
}  // namespace testing

}  // namespace ovl
