#pragma once
// The settings store: integer values by key, read with a default, changed in memory and written
// to one JSON file when the game asks for it.

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace ovl {

class Prefs {
 public:
  // Nothing is read until Load().
  explicit Prefs(std::filesystem::path file);

  // Reads the file if there is one. A file that cannot be parsed is moved aside to file + ".bad"
  // with one error line, and the store starts empty so every read gets its default.
  void Load();

  int GetInt(std::string_view key, int defaultValue) const;
  // Memory only; Flush() writes.
  void SetInt(std::string_view key, int value);
  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);

  // Writes every value (pretty JSON, sorted keys). On failure logs an error and returns false;
  // the values stay in memory either way.
  bool Flush();

  const std::filesystem::path& File() const { return file; }
  const std::map<std::string, int, std::less<>>& Values() const { return values; }

 private:
  std::filesystem::path file;
  std::map<std::string, int, std::less<>> values;
};

}  // namespace ovl
