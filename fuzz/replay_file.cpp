// The replay reader: whatever the bytes, it accepts them or gives one line why not; a replay it
// accepts is spelled exactly as the writer spells it, and a short one re-simulates (valid,
// whatever its outcome) twice to the same outcome.

#include <string>

#include "fuzz/FuzzSupport.h"
#include "replay/Replay.h"
#include "replay/ReplayVerifier.h"

using namespace ovl;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const replay::DecodedReplay decoded = replay::DecodeReplay(bytes);
  if (!decoded.replay) {
    fuzz::Check(!decoded.reason.empty() && decoded.reason.find('\n') == std::string::npos,
                "a refused replay says why in one line");
    return 0;
  }
  const std::vector<std::uint8_t> again = replay::EncodeReplay(*decoded.replay);
  fuzz::Check(again.size() == size && std::equal(again.begin(), again.end(), data),
              "an accepted replay is spelled as the writer spells it");
  // Re-simulating costs about a microsecond a frame; long ones are left to the golden set.
  if (decoded.replay->frameTimes.size() <= 2000) {
    const replay::Verification first = replay::VerifyDecodedReplay(*decoded.replay);
    const replay::Verification second = replay::VerifyDecodedReplay(*decoded.replay);
    fuzz::Check(first.valid, "an accepted replay is valid");
    fuzz::Check(first.simulated == second.simulated, "a replay re-simulates to the same outcome every time");
    fuzz::Check(first.simulated.frames <= decoded.replay->frameTimes.size(), "no more frames than it has");
  }
  return 0;
}
