#include "app/InputScript.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/Excerpt.h"
#include "engine/Input.h"
#include "engine/Portability.h"

namespace ovl {

namespace {

std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  std::istringstream in{std::string(line)};
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

bool ParseUnsigned(const std::string& s, std::uint64_t& out) {
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && ptr == s.data() + s.size();
}

bool ParseFloat(const std::string& s, float& out) {
  const auto [ptr, ec] = FromChars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && ptr == s.data() + s.size();
}

// A piece of the line in quotes, short and printable.
std::string Quoted(std::string_view text) {
  std::string quoted = "'";
  quoted += Excerpt(text);
  quoted += '\'';
  return quoted;
}

// Reads one line into an event, counting the lines.
class LineParser {
 public:
  explicit LineParser(const std::filesystem::path& file) : fileName(PrintablePath(file.string())) {}

  // One line without its newline: kept is at most MAX_SCRIPT_LINE_BYTES + 1 of it, length the
  // whole (or as much as has been read, once that is past the cap). Appends its event, if it
  // has one; fails once a line is bad, with "FILE:LINE: what is wrong".
  Status Line(std::string_view kept, std::size_t length, std::vector<ScriptEvent>& events) {
    ++lineNumber;
    auto fail = [&](const std::string& what) { return Fail(Where() + what); };
    if (length > MAX_SCRIPT_LINE_BYTES)
      return fail("line is longer than " + std::to_string(MAX_SCRIPT_LINE_BYTES) + " bytes: " + Quoted(kept));
    std::string_view line = kept;
    if (const auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    const std::vector<std::string> w = Words(line);
    if (w.empty()) return {};

    ScriptEvent e;
    e.line = lineNumber;
    if (!ParseUnsigned(w[0], e.frame)) return fail(Quoted(w[0]) + " is not a frame number");
    if (w.size() < 2) return fail("missing action after the frame number");
    const std::string& action = w[1];
    const std::size_t args = w.size() - 2;
    if (action == "tap") {
      e.kind = ScriptEvent::Kind::Tap;
      if (args == 2) {
        // from_chars reads "nan" and "inf" too; a pixel is a finite number.
        if (!ParseFloat(w[2], e.x) || !ParseFloat(w[3], e.y) || !std::isfinite(e.x) || !std::isfinite(e.y) ||
            e.x < 0 || e.y < 0)
          return fail("tap wants two pixel coordinates, got " + Quoted(w[2] + " " + w[3]));
        e.hasPosition = true;
      } else if (args != 0) {
        return fail("tap takes no arguments or X Y");
      }
    } else if (action == "back" || action == "quit") {
      if (args != 0) return fail(action + " takes no arguments");
      e.kind = action == "back" ? ScriptEvent::Kind::Back : ScriptEvent::Kind::Quit;
    } else if (action == "press") {
      if (args != 1) return fail("press wants the name of one control");
      e.kind = ScriptEvent::Kind::Press;
      e.argument = w[2];
    } else if (action == "dump" || action == "screenshot") {
      if (args != 1) return fail(action + " wants one file name");
      // A path ends at its first NUL: the file written would not be the one named.
      if (w[2].find('\0') != std::string::npos)
        return fail(action + " wants a file name without a NUL byte, got " + Quoted(w[2]));
      e.kind = action == "dump" ? ScriptEvent::Kind::Dump : ScriptEvent::Kind::Screenshot;
      e.argument = w[2];
    } else if (action == "type") {
      // The rest of the line as it stands, inner blanks kept: "type Ann Lee" types "Ann Lee".
      if (args == 0) return fail("type wants the text to type");
      const std::size_t at = line.find("type") + 4;
      std::string_view text = line.substr(at);
      while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
      while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
      e.kind = ScriptEvent::Kind::Type;
      e.argument = std::string(text);
    } else if (action == "key") {
      if (args != 1 || (w[2] != "enter" && w[2] != "backspace"))
        return fail("key wants enter or backspace");
      e.kind = ScriptEvent::Kind::Key;
      e.argument = w[2];
    } else {
      return fail("unknown action " + Quoted(action) + " (tap, back, press, type, key, dump, screenshot, quit)");
    }
    events.push_back(std::move(e));
    return {};
  }

  // "FILE:LINE: " of the last line read.
  std::string Where() const { return fileName + ":" + std::to_string(lineNumber) + ": "; }
  const std::string& FileName() const { return fileName; }

 private:
  std::string fileName;
  int lineNumber = 0;
};

// Cuts bytes into lines, holding no more of a line than its message can quote: a line past the
// cap is handed on as soon as its first byte too many has arrived, whether or not its newline
// ever comes.
class LineSplitter {
 public:
  // Calls line(kept, length) for each line; fails as soon as a call does.
  template <typename OnLine>
  Status Feed(std::string_view bytes, OnLine&& line) {
    while (!bytes.empty()) {
      const std::size_t newline = bytes.find('\n');
      const std::string_view piece = bytes.substr(0, newline);
      if (kept.size() <= MAX_SCRIPT_LINE_BYTES) kept.append(piece.substr(0, MAX_SCRIPT_LINE_BYTES + 1 - kept.size()));
      length += piece.size();
      if (length > MAX_SCRIPT_LINE_BYTES) return line(std::string_view(kept), length);
      if (newline == std::string_view::npos) return {};
      if (Status read = line(std::string_view(kept), length); !read) return read;
      kept.clear();
      length = 0;
      bytes.remove_prefix(newline + 1);
    }
    return {};
  }
  // The last line may lack its newline.
  template <typename OnLine>
  Status End(OnLine&& line) {
    if (length == 0) return {};
    return line(std::string_view(kept), length);
  }

 private:
  std::string kept;  // the start of the line being read, at most one byte past the cap
  std::size_t length = 0;
};

constexpr std::size_t CHUNK_BYTES = 64 * 1024;

void SortByFrame(std::vector<ScriptEvent>& events) {
  std::stable_sort(events.begin(), events.end(),
                   [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
}

}  // namespace

void AddTyping(const ScriptEvent& event, FrameInput& input) {
  if (event.kind == ScriptEvent::Kind::Type) input.typed += event.argument;
  if (event.kind == ScriptEvent::Kind::Key && event.argument == "enter") input.enterDown = true;
  if (event.kind == ScriptEvent::Kind::Key && event.argument == "backspace") ++input.backspaces;
}

// A script read as it goes: the open file and the line it is in.
struct InputScript::Stream {
  explicit Stream(int descriptor, const std::filesystem::path& file) : fd(descriptor), parser(file) {}
  ~Stream() { ::close(fd); }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  int fd;
  bool ended = false;
  bool quitRead = false;
  LineParser parser;
  LineSplitter splitter;
};

InputScript::InputScript() = default;
InputScript::~InputScript() = default;
InputScript::InputScript(InputScript&&) noexcept = default;
InputScript& InputScript::operator=(InputScript&&) noexcept = default;

Result<InputScript> InputScript::Load(const std::filesystem::path& file) {
  // Never blocking in open: a pipe with no writer yet is waited for, if at all, by ReadUpTo.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0) {
    std::string error = PrintablePath(file.string()) + ": cannot be read (" + std::strerror(errno) + ")";
    if (fd >= 0) ::close(fd);
    return Fail(std::move(error));
  }
  if (S_ISDIR(info.st_mode)) {
    ::close(fd);
    return Fail(PrintablePath(file.string()) + ": cannot be read (a folder)");
  }
  InputScript script;
  script.file = file;
  if (!S_ISREG(info.st_mode)) {
    script.stream = std::make_unique<Stream>(fd, file);
    return script;
  }
  // A file: read whole now, so every line is checked before the first frame.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  LineParser parser(file);
  LineSplitter splitter;
  auto line = [&](std::string_view kept, std::size_t length) { return parser.Line(kept, length, script.events); };
  std::vector<char> chunk(CHUNK_BYTES);
  for (;;) {
    const ssize_t n = ::read(fd, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      std::string error = parser.FileName() + ": cannot be read to its end (" + std::strerror(errno) + ")";
      ::close(fd);
      return Fail(std::move(error));
    }
    if (n == 0) break;
    if (const Status fed = splitter.Feed(std::string_view(chunk.data(), static_cast<std::size_t>(n)), line); !fed) {
      ::close(fd);
      return Fail(fed.Error());
    }
  }
  ::close(fd);
  if (const Status ended = splitter.End(line); !ended) return Fail(ended.Error());
  SortByFrame(script.events);
  return script;
}

Result<InputScript> InputScript::Parse(std::string_view text, const std::filesystem::path& file) {
  InputScript script;
  script.file = file;
  LineParser parser(file);
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    const std::string_view line = text.substr(0, newline);
    if (const Status read = parser.Line(line.substr(0, MAX_SCRIPT_LINE_BYTES + 1), line.size(), script.events); !read)
      return Fail(read.Error());
    if (newline == std::string_view::npos) break;
    text.remove_prefix(newline + 1);
  }
  SortByFrame(script.events);
  return script;
}

Status InputScript::ReadUpTo(std::uint64_t frame, bool wait) {
  if (!stream || stream->ended) return {};
  Stream& s = *stream;
  // Each new line is held to frame order and to the checks the whole script has passed.
  auto line = [&](std::string_view kept, std::size_t length) -> Status {
    if (s.quitRead) return {};
    const std::size_t before = events.size();
    if (Status read = s.parser.Line(kept, length, events); !read) return read;
    if (events.size() == before) return {};
    const ScriptEvent& e = events.back();
    if (before > 0 && e.frame < events[before - 1].frame) {
      return Fail(s.parser.Where() + "frame " + std::to_string(e.frame) + " comes after frame " +
                  std::to_string(events[before - 1].frame) + " (a script read from a pipe runs in frame order)");
    }
    if (e.kind == ScriptEvent::Kind::Quit) s.quitRead = true;
    return CheckEvent(e);
  };
  auto fail = [&](Status failed) {
    s.ended = true;
    return failed;
  };
  std::vector<char> chunk(CHUNK_BYTES);
  // Nothing after a quit is read: the run ends there, and its writer may never close the pipe.
  while (!s.quitRead && (events.empty() || events.back().frame <= frame)) {
    // Only poll tells a pipe with no writer yet (nothing to read) from one whose writer has gone.
    pollfd ready{s.fd, POLLIN, 0};
    const int polled = ::poll(&ready, 1, wait ? -1 : 0);
    if (polled < 0 && errno == EINTR) continue;
    if (polled < 0) return fail(Fail(s.parser.FileName() + ": cannot be read to its end (" + std::strerror(errno) + ")"));
    if (polled == 0) return {};  // nothing has arrived yet, and this frame does not wait
    const ssize_t n = ::read(s.fd, chunk.data(), chunk.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!wait) return {};
      continue;
    }
    if (n < 0) return fail(Fail(s.parser.FileName() + ": cannot be read to its end (" + std::strerror(errno) + ")"));
    if (n == 0) {
      s.ended = true;
      return s.splitter.End(line);
    }
    if (Status fed = s.splitter.Feed(std::string_view(chunk.data(), static_cast<std::size_t>(n)), line); !fed)
      return fail(std::move(fed));
  }
  return {};
}

Status InputScript::CheckEvent(const ScriptEvent& e) const {
  const std::string where = PrintablePath(file.string()) + ":" + std::to_string(e.line) + ": ";
  if (controlsChecked && e.kind == ScriptEvent::Kind::Press && controlNames.count(e.argument) == 0)
    return Fail(where + "no control named " + Quoted(e.argument) + " (" + controlList + ")");
  if (screenWidth > 0 && e.kind == ScriptEvent::Kind::Tap && e.hasPosition &&
      !(e.x < static_cast<float>(screenWidth) && e.y < static_cast<float>(screenHeight))) {
    char what[160];
    std::snprintf(what, sizeof what, "tap at %g %g is off the %dx%d screen (X from 0 to below %d, Y to below %d)",
                  static_cast<double>(e.x), static_cast<double>(e.y), screenWidth, screenHeight, screenWidth,
                  screenHeight);
    return Fail(where + what);
  }
  return {};
}

Status InputScript::CheckTaps(int width, int height) const {
  screenWidth = width;
  screenHeight = height;
  for (const ScriptEvent& e : events) {
    if (e.kind != ScriptEvent::Kind::Tap) continue;
    if (Status checked = CheckEvent(e); !checked) return checked;
  }
  return {};
}

Status InputScript::CheckControls(const std::map<std::string, GameObject*>& controls) const {
  controlsChecked = true;
  controlNames.clear();
  controlList.clear();
  for (const auto& [name, object] : controls) {
    controlNames.insert(name);
    controlList += (controlList.empty() ? "" : ", ") + name;
  }
  for (const ScriptEvent& e : events) {
    if (e.kind != ScriptEvent::Kind::Press) continue;
    if (Status checked = CheckEvent(e); !checked) return checked;
  }
  return {};
}

}  // namespace ovl
