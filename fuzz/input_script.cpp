// The input-script parser: from text and from a file it gives the same answer, a bad script is
// one line naming the file and the line, and a good one has its events in frame order.

#include <algorithm>
#include <map>

#include "app/InputScript.h"
#include "fuzz/FuzzSupport.h"

using namespace ovl;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parsed = InputScript::Parse(text, "fuzz.txt");

  const auto& folder = fuzz::FreshFolder();
  const auto file = folder / "fuzz.txt";
  fuzz::WriteAll(file, std::span<const std::uint8_t>(data, size));
  const auto loaded = InputScript::Load(file);
  fuzz::Check(parsed.Ok() == loaded.Ok(), "text and file are read alike");

  if (!parsed) {
    const std::string& parseError = parsed.Error();
    const std::string& loadError = loaded.Error();
    fuzz::Check(parseError.rfind("fuzz.txt:", 0) == 0, "the message starts with the file and the line");
    fuzz::Check(parseError.find('\n') == std::string::npos, "the message is one line");
    fuzz::Check(parseError.size() < 400, "the message is short");
    fuzz::Check(loadError == file.string() + parseError.substr(8), "file and text give the same message");
    return 0;
  }
  fuzz::Check(parsed->events.size() == loaded->events.size(), "text and file give the same events");
  fuzz::Check(std::is_sorted(parsed->events.begin(), parsed->events.end(),
                             [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; }),
              "events come in frame order");
  // The checks that need the scene: a few control names and a small screen.
  const std::map<std::string, GameObject*> controls = {{"playButton", nullptr}, {"restartButton", nullptr}};
  if (const Status checked = parsed->CheckControls(controls); !checked)
    fuzz::Check(!checked.Error().empty() && checked.Error().find('\n') == std::string::npos,
                "an unknown control is one line");
  if (const Status checked = parsed->CheckTaps(100, 100); !checked)
    fuzz::Check(!checked.Error().empty() && checked.Error().find('\n') == std::string::npos,
                "a tap off the screen is one line");
  return 0;
}
