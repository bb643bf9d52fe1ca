// The settings reader: whatever "settings.json" holds, a file it accepts is left alone and
// gives back what it held, and anything else is said once and kept aside byte for byte.

#include <nlohmann/json.hpp>

#include "engine/Prefs.h"
#include "fuzz/FuzzSupport.h"

using namespace ovl;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  const auto& folder = fuzz::FreshFolder();
  const auto file = folder / "settings.json";
  fuzz::WriteAll(file, bytes);
  fuzz::LogCapture log;
  Prefs prefs(file);
  prefs.Load();
  const auto files = fuzz::Files(folder);

  const bool accepted = files.count("settings.json") == 1;
  if (accepted) {
    fuzz::Check(files.size() == 1 && files.at("settings.json") == bytes, "an accepted file is left exactly as it was");
    fuzz::Check(log.Lines().empty(), "an accepted file is read without a word");
    fuzz::Check(!prefs.LeavesFileAlone(), "an accepted file may be written again");
    // What it held survives a flush and a fresh read.
    const auto values = prefs.Values();
    fuzz::Check(prefs.Flush(), "the settings can be written back");
    Prefs again(file);
    again.Load();
    fuzz::Check(again.Values() == values, "the settings read back as they were written");
    return 0;
  }
  fuzz::Check(prefs.Values().empty(), "a rejected file gives the defaults");
  fuzz::Check(log.Lines().size() == 1 && log.Lines().front().level == LogLevel::Error, "a rejected file is said once");
  fuzz::Check(log.Lines().front().text.find('\n') == std::string::npos, "the message is one line");
  fuzz::Check(files.size() == 1 && files.count("settings.json.bad") == 1 && files.at("settings.json.bad") == bytes,
              "a rejected file is kept aside byte for byte, and nothing else is written");
  return 0;
}
