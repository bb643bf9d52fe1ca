#include "engine/JsonFile.h"

#include "engine/Files.h"

namespace ovl {

JsonFileRead ParseJson(std::span<const std::uint8_t> bytes, const JsonTake& take) {
  JsonFileRead result;
  result.status = JsonFileStatus::Damaged;
  const nlohmann::json document = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (document.is_discarded()) {
    result.error = "not JSON";
    return result;
  }
  std::string problem;
  try {
    if (!take(document, problem)) {
      result.error = problem.empty() ? "not what it should hold" : problem;
      return result;
    }
  } catch (const nlohmann::json::exception& e) {
    // A value of another type than the reader expected, wherever the reader looked.
    result.error = "a value of the wrong type (" + std::string(e.what()) + ")";
    return result;
  }
  result.status = JsonFileStatus::Ok;
  return result;
}

JsonFileRead ReadJsonFile(const std::filesystem::path& file, std::size_t maxBytes, const JsonTake& take) {
  const FileContents contents = ReadRegularFile(file, maxBytes);
  switch (contents.status) {
    case ReadStatus::Ok:
      return ParseJson(contents.bytes, take);
    case ReadStatus::Missing:
      return {JsonFileStatus::Missing, contents.error};
    case ReadStatus::TooLarge:
      return {JsonFileStatus::Damaged, "larger than " + std::to_string(maxBytes) + " bytes"};
    case ReadStatus::NotRegularFile:
    case ReadStatus::Failed:
      break;
  }
  return {JsonFileStatus::Unreadable, contents.error};
}

}  // namespace ovl
