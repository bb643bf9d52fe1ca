// The deployment settings reader: whatever "deployment.json" holds, it either gives every
// identifier, well formed, or one line saying what is wrong, and never touches the file.

#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "platform/Deployment.h"

using namespace ovl;

namespace {
bool Digits(std::string_view s) {
  if (s.empty()) return false;
  for (const char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}
// Printable ASCII, no blanks: what may go into a link or a command line.
bool Printable(std::string_view s) {
  for (const char c : s)
    if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F) return false;
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  const auto& folder = fuzz::FreshFolder();
  const auto file = folder / "deployment.json";
  fuzz::WriteAll(file, bytes);
  fuzz::LogCapture log;
  const auto settings = Deployment::Read(file);
  const auto files = fuzz::Files(folder);
  fuzz::Check(files.size() == 1 && files.count("deployment.json") == 1 && files.at("deployment.json") == bytes,
              "the deployment file is only ever read");
  fuzz::Check(log.Lines().empty(), "reading says nothing by itself; the caller reports the error");
  if (settings) {
    for (const std::string* field : {&settings->packageId, &settings->leaderboardTopPlayers,
                                     &settings->exitStorePackageId, &settings->rateStorePackageId,
                                     &settings->facebookPageId, &settings->facebookPageUrl}) {
      fuzz::Check(!field->empty(), "every identifier is there");
      fuzz::Check(Printable(*field), "no identifier or address holds a blank, a control character or a byte past ASCII");
    }
    fuzz::Check(Digits(settings->facebookPageId), "the page id is digits");
    const std::string_view url = settings->facebookPageUrl;
    fuzz::Check(url.starts_with("http://") || url.starts_with("https://"), "the page address is http(s)");
    return 0;
  }
  const std::string& error = settings.Error();
  fuzz::Check(!error.empty() && error.find('\n') == std::string::npos, "a rejected file gets one line");
  return 0;
}
