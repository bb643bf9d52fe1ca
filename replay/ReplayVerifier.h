#pragma once
// Re-simulating a replay: a fresh engine with no data folder (settings and the save in memory,
// outside services that record nothing), no window, no drawing and no sound, the real scene and
// rules, and the replay's own seed, start state, frame times and input. Only the rules' work is
// done: no mesh is rebuilt, no frame is drawn.

#include <cstdint>
#include <span>
#include <string>

#include "replay/Replay.h"

namespace ovl::replay {

struct Outcome {
  std::int64_t score = 0;
  std::uint64_t frames = 0;
  std::string digest;  // lowercase hex

  bool operator==(const Outcome&) const = default;
};

struct Verification {
  bool valid = false;      // false: not a replay, or another rules version; reason says why
  std::string reason;      // one line
  std::uint64_t seed = 0;
  Outcome claimed;         // what the replay says
  Outcome simulated;       // what re-simulation gave
  bool matches = false;    // simulated == claimed
  bool ended = false;      // the re-simulated round's end was decided within its frames
};

// Re-simulates a replay. Callable again and again in one process (sequentially); the server runs
// one verifier per worker process, so it need not be thread-safe.
Verification VerifyReplay(std::span<const std::uint8_t> bytes);

// The same for a replay already read. `rulesOnly` false re-simulates as a headless run of the
// game does (meshes rebuilt, the screens taking the pointer): the baseline the benchmark
// compares with.
Verification VerifyDecodedReplay(const Replay& replay, bool rulesOnly = true);

}  // namespace ovl::replay
