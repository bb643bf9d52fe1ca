#pragma once
// The headless runner's input script: one event a line, "FRAME ACTION [ARGS]", '#' starts a
// comment. An event at frame f is what the input poll of frame f sees.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Result.h"

namespace ovl {

// The longest line a script may have: room for a dump file with the longest path there is. A
// longer line is an error, and no more of it than this is ever held in memory.
inline constexpr std::size_t MAX_SCRIPT_LINE_BYTES = 8192;

struct ScriptEvent {
  enum class Kind { Tap, Back, Press, Dump, Screenshot, Quit, Type, Key };
  std::uint64_t frame = 0;
  Kind kind = Kind::Tap;
  bool hasPosition = false;  // tap X Y
  float x = 0.0f;
  float y = 0.0f;
  // The control of a press, the file of a dump or screenshot, the text of a type, the key of
  // a key ("enter" or "backspace").
  std::string argument;
  int line = 0;
};

// What a type or key line adds to its frame's typing (FrameInput::typed, backspaces, enterDown);
// nothing for any other line.
void AddTyping(const ScriptEvent& event, struct FrameInput& input);

struct InputScript {
  std::filesystem::path file;
  std::vector<ScriptEvent> events;  // in frame order, file order within a frame

  InputScript();
  ~InputScript();
  InputScript(InputScript&&) noexcept;
  InputScript& operator=(InputScript&&) noexcept;

  // Fails with "FILE:LINE: what is wrong" (or "FILE: ...") when the script is bad. A regular
  // file is read whole here; a pipe or a device (whose writer may never close it) is only
  // opened, and read as the frames need it (ReadUpTo).
  static Result<InputScript> Load(const std::filesystem::path& file);
  static Result<InputScript> Parse(std::string_view text, const std::filesystem::path& file);
  // Checks the controls that press lines name; fails with the same kind of message. A script
  // read as it goes checks its later lines against the same controls.
  Status CheckControls(const std::map<std::string, class GameObject*>& controls) const;
  // Checks that every tap X Y lies on a width x height screen (0 <= X < width, 0 <= Y < height);
  // later lines of a script read as it goes are held to the same screen.
  Status CheckTaps(int width, int height) const;

  // Whether the script is read as it goes (a pipe or a device).
  bool Streamed() const { return stream != nullptr; }
  // A script read as it goes: reads on until it holds an event after `frame`, or its end. With
  // wait, it waits for its writer as long as that takes (a headless frame needs to know its
  // input); without, it takes only what has already arrived. Its lines must come in frame
  // order. Fails with "FILE:LINE: what is wrong" for a bad line or a read error. Nothing to do
  // for a script read whole.
  Status ReadUpTo(std::uint64_t frame, bool wait);

 private:
  struct Stream;
  // The checks a line must pass once CheckControls and CheckTaps have run.
  Status CheckEvent(const ScriptEvent& e) const;
  std::unique_ptr<Stream> stream;
  // What the checks were given, for the lines read later.
  mutable bool controlsChecked = false;
  mutable std::set<std::string, std::less<>> controlNames;
  mutable std::string controlList;  // "a, b, c", for their message
  mutable int screenWidth = 0;      // 0: taps not checked yet
  mutable int screenHeight = 0;
};

}  // namespace ovl
