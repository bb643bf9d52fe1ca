#include "app/VerifyCommand.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "engine/Files.h"
#include "app/ReplayVerifier.h"

namespace ovl::replay {

namespace {
// Far more than a round of six hours takes.
constexpr std::size_t MAX_FILE_BYTES = 64u << 20;

nlohmann::json OutcomeJson(const Outcome& o) {
  return {{"score", o.score}, {"frames", o.frames}, {"digest", o.digest}};
}
}  // namespace

std::string VerificationJson(const Verification& v) {
  nlohmann::json line = OutcomeJson(v.simulated);
  line["matches"] = v.matches;
  line["claimed"] = OutcomeJson(v.claimed);
  line["seed"] = v.seed;
  if (!v.matches) line["reason"] = v.reason;
  return line.dump();
}

int VerifyFile(const std::filesystem::path& file) {
  const auto read = ReadRegularFile(file, MAX_FILE_BYTES);
  if (!read) {
    const ReadStatus status = read.Error().status;
    const char* why = status == ReadStatus::Missing          ? "no such file"
                      : status == ReadStatus::TooLarge       ? "larger than any replay"
                      : status == ReadStatus::NotRegularFile ? "not a regular file"
                                                             : read.Error().reason.c_str();
    std::fprintf(stderr, "ovalith: --verify %s: %s\n", file.string().c_str(), why);
    return 2;
  }
  const Verification v = VerifyReplay(*read);
  if (!v.valid) {
    std::fprintf(stderr, "ovalith: --verify %s: %s\n", file.string().c_str(), v.reason.c_str());
    return 2;
  }
  std::printf("%s\n", VerificationJson(v).c_str());
  std::fflush(stdout);
  return v.matches ? 0 : EXIT_REPLAY_MISMATCH;
}

}  // namespace ovl::replay
