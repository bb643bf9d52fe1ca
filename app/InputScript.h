#pragma once
// The headless runner's input script: one event a line, "FRAME ACTION [ARGS]", '#' starts a
// comment. An event at frame f is what the input poll of frame f sees.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovl {

// The longest line a script may have: room for a dump file with the longest path there is. A
// longer line is an error, and no more of it than this is ever held in memory.
inline constexpr std::size_t MAX_SCRIPT_LINE_BYTES = 8192;

struct ScriptEvent {
  enum class Kind { Tap, Back, Press, Dump, Screenshot, Quit };
  std::uint64_t frame = 0;
  Kind kind = Kind::Tap;
  bool hasPosition = false;  // tap X Y
  float x = 0.0f;
  float y = 0.0f;
  std::string argument;  // the control of a press, the file of a dump or screenshot
  int line = 0;
};

struct InputScript {
  std::filesystem::path file;
  std::vector<ScriptEvent> events;  // in frame order, file order within a frame

  // Null with "FILE:LINE: what is wrong" (or "FILE: ...") in error when the script is bad.
  static std::optional<InputScript> Load(const std::filesystem::path& file, std::string& error);
  static std::optional<InputScript> Parse(std::string_view text, const std::filesystem::path& file, std::string& error);
  // Checks the controls that press lines name; false with the same kind of message.
  bool CheckControls(const std::map<std::string, class GameObject*>& controls, std::string& error) const;
  // Checks that every tap X Y lies on a width x height screen (0 <= X < width, 0 <= Y < height).
  bool CheckTaps(int width, int height, std::string& error) const;
};

}  // namespace ovl
