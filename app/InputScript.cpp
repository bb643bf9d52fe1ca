#include "app/InputScript.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/Excerpt.h"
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

// Builds the script one line at a time, so a file is never held whole and an over-long line is
// never held beyond what its message quotes.
class ScriptBuilder {
 public:
  explicit ScriptBuilder(const std::filesystem::path& file) { script.file = file; }

  // One line without its newline: kept is at most MAX_SCRIPT_LINE_BYTES of it, length the whole.
  // False once a line is bad, with "FILE:LINE: what is wrong" in error.
  bool Line(std::string_view kept, std::size_t length, std::string& error) {
    ++lineNumber;
    auto fail = [&](const std::string& what) {
      error = script.file.string() + ":" + std::to_string(lineNumber) + ": " + what;
      return false;
    };
    if (length > MAX_SCRIPT_LINE_BYTES)
      return fail("line is longer than " + std::to_string(MAX_SCRIPT_LINE_BYTES) + " bytes: " + Quoted(kept));
    std::string_view line = kept;
    if (const auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    const std::vector<std::string> w = Words(line);
    if (w.empty()) return true;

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
      e.kind = action == "dump" ? ScriptEvent::Kind::Dump : ScriptEvent::Kind::Screenshot;
      e.argument = w[2];
    } else {
      return fail("unknown action " + Quoted(action) + " (tap, back, press, dump, screenshot, quit)");
    }
    script.events.push_back(std::move(e));
    return true;
  }

  InputScript Finish() {
    std::stable_sort(script.events.begin(), script.events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    return std::move(script);
  }

 private:
  InputScript script;
  int lineNumber = 0;
};

}  // namespace

std::optional<InputScript> InputScript::Load(const std::filesystem::path& file, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = file.string() + ": cannot be read";
    return std::nullopt;
  }
  ScriptBuilder builder(file);
  std::string kept;  // the start of the line being read, at most one byte past the cap
  std::size_t length = 0;
  std::vector<char> chunk(64 * 1024);
  while (in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    const auto count = static_cast<std::size_t>(in.gcount());
    if (count == 0) break;
    std::string_view rest(chunk.data(), count);
    while (!rest.empty()) {
      const std::size_t newline = rest.find('\n');
      const std::string_view piece = rest.substr(0, newline);
      if (kept.size() <= MAX_SCRIPT_LINE_BYTES)
        kept.append(piece.substr(0, MAX_SCRIPT_LINE_BYTES + 1 - kept.size()));
      length += piece.size();
      if (newline == std::string_view::npos) break;
      if (!builder.Line(kept, length, error)) return std::nullopt;
      kept.clear();
      length = 0;
      rest.remove_prefix(newline + 1);
    }
  }
  if (in.bad()) {
    error = file.string() + ": cannot be read to its end";
    return std::nullopt;
  }
  // The last line may lack its newline.
  if (length > 0 && !builder.Line(kept, length, error)) return std::nullopt;
  return builder.Finish();
}

std::optional<InputScript> InputScript::Parse(std::string_view text, const std::filesystem::path& file,
                                              std::string& error) {
  ScriptBuilder builder(file);
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    const std::string_view line = text.substr(0, newline);
    if (!builder.Line(line.substr(0, MAX_SCRIPT_LINE_BYTES + 1), line.size(), error)) return std::nullopt;
    if (newline == std::string_view::npos) break;
    text.remove_prefix(newline + 1);
  }
  return builder.Finish();
}

bool InputScript::CheckTaps(int width, int height, std::string& error) const {
  for (const ScriptEvent& e : events) {
    if (e.kind != ScriptEvent::Kind::Tap || !e.hasPosition) continue;
    if (e.x < static_cast<float>(width) && e.y < static_cast<float>(height)) continue;
    char where[96];
    std::snprintf(where, sizeof where, "tap at %g %g is off the %dx%d screen (X from 0 to below %d, Y to below %d)",
                  static_cast<double>(e.x), static_cast<double>(e.y), width, height, width, height);
    error = file.string() + ":" + std::to_string(e.line) + ": " + where;
    return false;
  }
  return true;
}

bool InputScript::CheckControls(const std::map<std::string, GameObject*>& controls, std::string& error) const {
  for (const ScriptEvent& e : events) {
    if (e.kind != ScriptEvent::Kind::Press || controls.count(e.argument) != 0) continue;
    std::string names;
    for (const auto& [name, object] : controls) names += (names.empty() ? "" : ", ") + name;
    error = file.string() + ":" + std::to_string(e.line) + ": no control named " + Quoted(e.argument) + " (" + names + ")";
    return false;
  }
  return true;
}

}  // namespace ovl
