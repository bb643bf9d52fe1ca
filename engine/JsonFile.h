#pragma once
// The one way the game reads a JSON file: read whole (a regular file only, up to a size the
// caller sets), parsed without exceptions, and handed to the caller's own reading of it, where
// a value of the wrong type can only make the file damaged: no type error ever escapes.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/Result.h"

namespace ovl {

// Why a JSON file was not read.
enum class JsonFileStatus {
  Missing,     // nothing at that path
  Unreadable,  // not a regular file, no permission, a read error: not ours to judge
  Damaged,     // larger than allowed, not JSON, or not what the reader wants
};

struct JsonFailure {
  JsonFileStatus status = JsonFileStatus::Unreadable;
  std::string reason;  // one phrase; for Damaged, what is wrong with it (without the path)
};

// Reads the document into the caller's values, or fails with one phrase saying how the document
// is not what it wants. It may call anything of nlohmann::json: a type error thrown there counts
// as a damaged file.
using JsonTake = std::function<Status(const nlohmann::json& document)>;

Result<void, JsonFailure> ReadJsonFile(const std::filesystem::path& file, std::size_t maxBytes, const JsonTake& take);
// The same for bytes already in memory (it can only be Damaged).
Result<void, JsonFailure> ParseJson(std::span<const std::uint8_t> bytes, const JsonTake& take);

// The most that a settings, leaderboard or deployment file may hold.
inline constexpr std::size_t MAX_JSON_FILE_BYTES = 1 << 20;

}  // namespace ovl
