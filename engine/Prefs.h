#pragma once
// The settings store: integer values by key, read with a default, changed in memory and written
// to one JSON file when the game asks for it. A file the game could not read is never replaced.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace ovl {

class Prefs {
 public:
  // Nothing is read until Load(). With no file (an empty path) the store lives in memory only:
  // Load reads nothing and Flush writes nothing.
  explicit Prefs(std::filesystem::path file = {});

  // Reads the file if there is one; the store starts empty, so every read gets its default, when
  // there is none or it is no good, and either way one error line says what happened:
  // - a file that cannot be parsed is moved aside (file + ".bad", then ".bad.1", ...);
  // - a file that cannot be read (not a regular file, no permission, a read error), or a damaged
  //   one that cannot be moved aside, is left exactly as it is and never written over: Flush()
  //   keeps this launch's values in memory only.
  void Load();

  int GetInt(std::string_view key, int defaultValue) const;
  // Memory only; Flush() writes.
  void SetInt(std::string_view key, int value);
  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);

  // Writes every value (pretty JSON, sorted keys); values the file already holds, as read or as
  // last written, are not written again (a launch would otherwise rewrite, and flush to disk, a
  // file it did not change). On failure logs an error and returns false;
  // the values stay in memory either way. Returns false without a word when Load() left the file
  // alone (it said so then) or another copy of the game holds the data folder (said at start).
  bool Flush();
  bool LeavesFileAlone() const { return leaveFileAlone; }

  const std::filesystem::path& File() const { return file; }
  const std::map<std::string, int, std::less<>>& Values() const { return values; }

 private:
  std::filesystem::path file;
  std::map<std::string, int, std::less<>> values;
  // What the file holds, as far as this store knows: set by a load that read it and by each
  // write; empty when the file is missing, damaged or has not been written yet.
  std::optional<std::map<std::string, int, std::less<>>> onDisk;
  bool leaveFileAlone = false;
};

}  // namespace ovl
