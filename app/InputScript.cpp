#include "app/InputScript.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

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

}  // namespace

std::optional<InputScript> InputScript::Load(const std::filesystem::path& file, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = file.string() + ": cannot be read";
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return Parse(text.str(), file, error);
}

std::optional<InputScript> InputScript::Parse(std::string_view text, const std::filesystem::path& file,
                                              std::string& error) {
  InputScript script;
  script.file = file;
  int lineNumber = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    if (const auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    const std::vector<std::string> w = Words(line);
    if (w.empty()) {
      if (end == text.size()) break;
      continue;
    }
    auto fail = [&](const std::string& what) {
      error = file.string() + ":" + std::to_string(lineNumber) + ": " + what;
      return std::nullopt;
    };
    ScriptEvent e;
    e.line = lineNumber;
    if (!ParseUnsigned(w[0], e.frame)) return fail("'" + w[0] + "' is not a frame number");
    if (w.size() < 2) return fail("missing action after the frame number");
    const std::string& action = w[1];
    const std::size_t args = w.size() - 2;
    if (action == "tap") {
      e.kind = ScriptEvent::Kind::Tap;
      if (args == 2) {
        if (!ParseFloat(w[2], e.x) || !ParseFloat(w[3], e.y) || e.x < 0 || e.y < 0)
          return fail("tap wants two pixel coordinates, got '" + w[2] + " " + w[3] + "'");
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
      return fail("unknown action '" + action + "' (tap, back, press, dump, screenshot, quit)");
    }
    script.events.push_back(std::move(e));
    if (end == text.size()) break;
  }
  std::stable_sort(script.events.begin(), script.events.end(),
                   [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
  return script;
}

bool InputScript::CheckControls(const std::map<std::string, GameObject*>& controls, std::string& error) const {
  for (const ScriptEvent& e : events) {
    if (e.kind != ScriptEvent::Kind::Press || controls.count(e.argument) != 0) continue;
    std::string names;
    for (const auto& [name, object] : controls) names += (names.empty() ? "" : ", ") + name;
    error = file.string() + ":" + std::to_string(e.line) + ": no control named '" + e.argument + "' (" + names + ")";
    return false;
  }
  return true;
}

}  // namespace ovl
