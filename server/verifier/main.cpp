// ovalith-verifier: the score service's worker. Reads replays from stdin, each as its length
// (4 bytes, little-endian) and its bytes, re-simulates each with the game's own rules and
// writes one JSON line per replay: valid, reason, seed, claimed and simulated outcome, matches,
// and whether the round's end was decided within the replay (ended).
// One replay at a time: the engine and the game's services are process-wide.

#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <vector>

#include "app/ReplayVerifier.h"

namespace {
constexpr std::uint32_t MAX_REPLAY_BYTES = 1u << 20;

bool ReadExactly(void* into, std::size_t size) { return std::fread(into, 1, size, stdin) == size; }

nlohmann::json OutcomeJson(const auto& outcome) {
  return {{"score", outcome.score}, {"frames", outcome.frames}, {"digest", outcome.digest}};
}
}  // namespace

int main() {
  std::vector<std::uint8_t> bytes;
  for (;;) {
    unsigned char header[4];
    if (!ReadExactly(header, 4)) return 0;  // the service closed the pipe
    const std::uint32_t size = header[0] | (header[1] << 8) | (header[2] << 16) | (std::uint32_t{header[3]} << 24);
    if (size > MAX_REPLAY_BYTES) {
      std::puts(R"({"valid":false,"reason":"the replay is too large"})");
      return 1;
    }
    bytes.resize(size);
    if (size > 0 && !ReadExactly(bytes.data(), size)) return 1;
    nlohmann::json out;
    try {
      const auto v = ovl::replay::VerifyReplay(std::span<const std::uint8_t>(bytes.data(), bytes.size()));
      out = {{"valid", v.valid}, {"reason", v.reason}};
      if (v.valid) {
        out["seed"] = v.seed;
        out["claimed"] = OutcomeJson(v.claimed);
        out["simulated"] = OutcomeJson(v.simulated);
        out["matches"] = v.matches;
        out["ended"] = v.ended;
      }
    } catch (const std::exception& e) {
      out = {{"valid", false}, {"reason", std::string("re-simulation failed: ") + e.what()}};
    }
    const std::string line = out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
  }
}
