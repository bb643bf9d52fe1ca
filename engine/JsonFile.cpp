/*
 * Takes bytes from a file or from memory, parses them as JSON and lets the caller's take pick out
 * its values, turning read, syntax and type failures alike into one JsonFailure.
 */
#include "engine/JsonFile.h"

#include "engine/Files.h"

namespace ovl {

namespace {
Failure<JsonFailure> Damaged(std::string reason) { return Fail(JsonFailure{JsonFileStatus::Damaged, std::move(reason)}); }
}  // namespace

Result<void, JsonFailure> ParseJson(std::span<const std::uint8_t> bytes, const JsonTake& take) {
  // The final false makes bad syntax come back as a discarded value, tested next, instead of an
  // exception.
  const nlohmann::json document = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (document.is_discarded()) return Damaged("not JSON");
  try {
    // Nothing is rolled back when take fails or throws midway: what it has already written to the
    // caller's values stays.
    if (const Status taken = take(document); !taken)
      return Damaged(taken.Error().empty() ? "not what it should hold" : taken.Error());
  } catch (const nlohmann::json::exception& e) {
    // A value of another type than the reader expected, wherever the reader looked.
    return Damaged("a value of the wrong type (" + std::string(e.what()) + ")");
  }
  return {};
}

Result<void, JsonFailure> ReadJsonFile(const std::filesystem::path& file, std::size_t maxBytes, const JsonTake& take) {
  const auto contents = ReadRegularFile(file, maxBytes);
  if (contents) return ParseJson(*contents, take);
  const ReadFailure& failure = contents.Error();
  switch (failure.status) {
    case ReadStatus::Missing:
      return Fail(JsonFailure{JsonFileStatus::Missing, failure.reason});
    case ReadStatus::TooLarge:
      return Damaged("larger than " + std::to_string(maxBytes) + " bytes");
    case ReadStatus::NotRegularFile:
    case ReadStatus::Failed:
      break;
  }
  return Fail(JsonFailure{JsonFileStatus::Unreadable, failure.reason});
}

}  // namespace ovl
