// The local leaderboard reader: whatever "leaderboard.json" holds, a file it accepts is left
// alone and its boards read back whole after a score is added, and anything else is said once
// and kept aside byte for byte.

#include "engine/Engine.h"
#include "fuzz/FuzzSupport.h"
#include "platform/LocalGameServices.h"

using namespace ovl;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  const auto& folder = fuzz::FreshFolder();
  const auto file = folder / "leaderboard.json";
  fuzz::WriteAll(file, bytes);
  fuzz::LogCapture log;
  Engine engine;  // completions arrive in a later frame of it
  auto nextFrame = [&](LocalGameServices& s) {
    engine.BeginFrame({}, 1.0f / 60.0f);
    s.Pump();
    engine.EndFrame();
  };
  LocalGameServices services(file, SignInOutcome::Succeed);
  services.Activate();  // reads the file
  const auto files = fuzz::Files(folder);

  if (files.count("leaderboard.json") == 1) {
    fuzz::Check(files.size() == 1 && files.at("leaderboard.json") == bytes, "an accepted file is left exactly as it was");
    fuzz::Check(log.Lines().empty(), "an accepted file is read without a word");
    // A score added to an accepted board is written whole and read back with what was there.
    services.SignIn(nullptr);
    nextFrame(services);
    fuzz::Check(services.IsSignedIn(), "the local profile signs in");
    const std::size_t before = services.Ranked("fuzz").size();
    services.SubmitScore("fuzz", 7, nullptr);
    nextFrame(services);
    LocalGameServices again(file, SignInOutcome::Succeed);
    again.Activate();
    fuzz::Check(log.Lines().empty(), "the board it wrote reads back without a word");
    fuzz::Check(again.Ranked("fuzz").size() == std::min(before + 1, LocalGameServices::KEPT),
                "the board reads back with the new score");
    return 0;
  }
  fuzz::Check(log.Lines().size() == 1 && log.Lines().front().level == LogLevel::Error, "a rejected file is said once");
  fuzz::Check(log.Lines().front().text.find('\n') == std::string::npos, "the message is one line");
  fuzz::Check(files.size() == 1 && files.count("leaderboard.json.bad") == 1 && files.at("leaderboard.json.bad") == bytes,
              "a rejected file is kept aside byte for byte, and nothing else is written");
  return 0;
}
