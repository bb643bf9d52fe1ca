#include "engine/Prefs.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/Application.h"
#include "engine/Excerpt.h"
#include "engine/Files.h"
#include "engine/JsonFile.h"
#include "engine/Log.h"

namespace ovl {

namespace {

using ValueMap = std::map<std::string, int, std::less<>>;

// A handful of integers; anything much larger is not a settings file of ours.
constexpr std::size_t MAX_SETTINGS_BYTES = MAX_JSON_FILE_BYTES;

// A key from the file for a one-line message: at most 60 bytes, control bytes and anything past
// ASCII as \xNN, a backslash as \\.
std::string QuotedKey(std::string_view key) {
  std::string quoted = "'";
  quoted += Excerpt(key);
  quoted += '\'';
  return quoted;
}

// The values of a settings document, or why it is not one.
Status TakeValues(const nlohmann::json& document, ValueMap& values) {
  if (!document.is_object()) {
    return Fail("not a JSON object");
  }
  for (const auto& [key, value] : document.items()) {
    bool fits = false;
    if (value.is_number_integer() && value.is_number_unsigned()) {
      fits = value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<int>::max());
    } else if (value.is_number_integer()) {
      const std::int64_t number = value.get<std::int64_t>();
      fits = number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max();
    }
    if (!fits) {
      return Fail("value of " + QuotedKey(key) + " is not a whole number in range");
    }
    values.emplace(key, value.get<int>());
  }
  return {};
}

}  // namespace

Prefs::Prefs(std::filesystem::path file) : file(std::move(file)) {}

void Prefs::Load() {
  values.clear();
  onDisk.reset();
  leaveFileAlone = false;
  if (file.empty()) return;  // a store in memory only
  ValueMap parsed;
  const auto read = ReadJsonFile(file, MAX_SETTINGS_BYTES, [&](const nlohmann::json& document) {
    return TakeValues(document, parsed);
  });
  if (read) {
    values = std::move(parsed);
    onDisk = values;
    return;
  }
  switch (read.Error().status) {
    case JsonFileStatus::Missing:
      return;
    case JsonFileStatus::Unreadable:
      // Unreadable is not unparsable: the player's settings may all be in there.
      leaveFileAlone = true;
      Log::Error("Settings could not be read (" + read.Error().reason +
                 "); playing on default settings, and the file is left as it is");
      return;
    case JsonFileStatus::Damaged:
      break;
  }
  std::string message = "Settings file '" + file.string() + "' is damaged (" + read.Error().reason + ")";
  if (Application::KeepsDataInMemory()) {
    // The copy of the game that holds the data folder judges its files; this one only reads.
    leaveFileAlone = true;
    message += "; another copy of the game holds the data folder, so it is left as it is and this one plays on "
               "default settings";
  } else if (const auto keptAs = MoveAside(file, ".bad")) {
    message += "; moved it to '" + keptAs->string() + "' and playing on default settings";
  } else {
    leaveFileAlone = true;
    message += "; could not move it aside (" + keptAs.Error() + "), so it is left as it is and the game plays on default settings";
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
  if (leaveFileAlone || Application::KeepsDataInMemory()) return false;
  if (file.empty()) return true;  // nowhere to write: the values live in memory
  if (onDisk && *onDisk == values) {
    // Unchanged since the file was read or written, and still there: nothing to write.
    std::error_code error;
    if (std::filesystem::is_regular_file(file, error)) return true;
  }
  // nlohmann::json keeps object keys sorted, so the file is stable from one write to the next.
  nlohmann::json document = nlohmann::json::object();
  for (const auto& [key, value] : values) document[key] = value;
  // Keys come from the game's own code; a stray invalid UTF-8 byte is replaced rather than thrown over.
  std::string text = document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  text += '\n';

  if (const Status written = WriteFileAtomic(file, text); !written) {
    Log::Error("Settings could not be saved: " + written.Error());
    onDisk.reset();  // whatever is there now, the next flush writes it whole
    return false;
  }
  onDisk = values;
  return true;
}

}  // namespace ovl

