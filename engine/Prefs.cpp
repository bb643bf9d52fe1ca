#include "engine/Prefs.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/Excerpt.h"
#include "engine/Files.h"
#include "engine/Log.h"

namespace ovl {

namespace {

using ValueMap = std::map<std::string, int, std::less<>>;

// A handful of integers; anything much larger is not a settings file of ours.
constexpr std::size_t MAX_SETTINGS_BYTES = 1 << 20;

// A key from the file for a one-line message: at most 60 bytes, control bytes and anything past
// ASCII as \xNN, a backslash as \\.
std::string QuotedKey(std::string_view key) {
  std::string quoted = "'";
  quoted += Excerpt(key);
  quoted += '\'';
  return quoted;
}

// The values in a settings file, or std::nullopt with *reason set when it is not one.
std::optional<ValueMap> ParseValues(const std::vector<std::uint8_t>& bytes, std::string* reason) {
  const nlohmann::json document = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (document.is_discarded()) {
    *reason = "not valid JSON";
    return std::nullopt;
  }
  if (!document.is_object()) {
    *reason = "not a JSON object";
    return std::nullopt;
  }
  ValueMap values;
  for (const auto& [key, value] : document.items()) {
    bool fits = false;
    if (value.is_number_integer() && value.is_number_unsigned()) {
      fits = value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<int>::max());
    } else if (value.is_number_integer()) {
      const std::int64_t number = value.get<std::int64_t>();
      fits = number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max();
    }
    if (!fits) {
      *reason = "value of " + QuotedKey(key) + " is not a whole number in range";
      return std::nullopt;
    }
    values.emplace(key, value.get<int>());
  }
  return values;
}

}  // namespace

Prefs::Prefs(std::filesystem::path file) : file(std::move(file)) {}

void Prefs::Load() {
  values.clear();
  leaveFileAlone = false;
  if (file.empty()) return;  // a store in memory only
  const FileContents read = ReadRegularFile(file, MAX_SETTINGS_BYTES);
  if (read.status == ReadStatus::Missing) return;
  if (read.status == ReadStatus::NotRegularFile || read.status == ReadStatus::Failed) {
    // Unreadable is not unparsable: the player's settings may all be in there.
    leaveFileAlone = true;
    Log::Error("Settings could not be read (" + read.error +
               "); playing on default settings, and the file is left as it is");
    return;
  }
  std::string reason;
  if (read.status == ReadStatus::TooLarge) {
    reason = "larger than " + std::to_string(MAX_SETTINGS_BYTES) + " bytes";
  } else if (std::optional<ValueMap> parsed = ParseValues(read.bytes, &reason)) {
    values = std::move(*parsed);
    return;
  }
  std::string message = "Settings file '" + file.string() + "' is damaged (" + reason + ")";
  std::string error;
  if (const auto keptAs = MoveAside(file, ".bad", &error)) {
    message += "; moved it to '" + keptAs->string() + "' and playing on default settings";
  } else {
    leaveFileAlone = true;
    message += "; could not move it aside (" + error + "), so it is left as it is and the game plays on default settings";
  }
  Log::Error(message);
}

int Prefs::GetInt(std::string_view key, int defaultValue) const {
  const auto found = values.find(key);
  return found == values.end() ? defaultValue : found->second;
}

void Prefs::SetInt(std::string_view key, int value) { values.insert_or_assign(std::string(key), value); }

bool Prefs::HasKey(std::string_view key) const { return values.find(key) != values.end(); }

void Prefs::DeleteKey(std::string_view key) {
  const auto found = values.find(key);
  if (found != values.end()) values.erase(found);
}

bool Prefs::Flush() {
  if (leaveFileAlone) return false;
  if (file.empty()) return true;  // nowhere to write: the values live in memory
  // nlohmann::json keeps object keys sorted, so the file is stable from one write to the next.
  nlohmann::json document = nlohmann::json::object();
  for (const auto& [key, value] : values) document[key] = value;
  // Keys come from the game's own code; a stray invalid UTF-8 byte is replaced rather than thrown over.
  std::string text = document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  text += '\n';

  std::string error;
  if (!WriteFileAtomic(file, text, &error)) {
    Log::Error("Settings could not be saved: " + error);
    return false;
  }
  return true;
}

}  // namespace ovl

