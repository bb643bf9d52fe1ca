/*
 * Re-simulates one replay file and reports the result twice, as a line of JSON on stdout and as
 * the exit code. A file that cannot be read or decoded gets a line on stderr instead, so stdout
 * carries the JSON or nothing.
 */
#include "replay/VerifyCommand.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "engine/Files.h"
#include "replay/ReplayVerifier.h"

namespace ovl::replay {

namespace {
// Far more than a round of six hours takes.
constexpr std::size_t MAX_FILE_BYTES = 64u << 20;

nlohmann::json OutcomeJson(const Outcome& o) {
  // Pairs that each begin with a string make the library build an object here, not an array.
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
  const FileContents read = ReadRegularFile(file, MAX_FILE_BYTES);
  if (read.status != ReadStatus::Ok) {
    const char* why = read.status == ReadStatus::Missing      ? "no such file"
                      : read.status == ReadStatus::TooLarge   ? "larger than any replay"
                      : read.status == ReadStatus::NotRegularFile ? "not a regular file"
                                                                  : read.error.c_str();
    std::fprintf(stderr, "ovalith: --verify %s: %s\n", file.string().c_str(), why);
    return 2;
  }
  const Verification v = VerifyReplay(read.bytes);
  if (!v.valid) {
    std::fprintf(stderr, "ovalith: --verify %s: %s\n", file.string().c_str(), v.reason.c_str());
    return 2;
  }
  // A replay whose round did not end in its frames is still valid, so it is printed here with its
  // reason and returns the mismatch code.
  std::printf("%s\n", VerificationJson(v).c_str());
  std::fflush(stdout);
  return v.matches ? 0 : EXIT_REPLAY_MISMATCH;
}

}  // namespace ovl::replay
