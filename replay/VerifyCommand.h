#pragma once
// `ovalith --verify FILE`: re-simulates the replay in FILE and prints one JSON line,
// {"score":S,"frames":F,"digest":"...","matches":true|false,"claimed":{...}}, with the
// re-simulated outcome first and the replay's claim beside it.

#include <filesystem>
#include <string>

namespace ovl::replay {

// A valid replay that does not re-simulate to its claim.
inline constexpr int EXIT_REPLAY_MISMATCH = 5;

struct Verification;

// The JSON line of a valid replay's verification (no newline).
std::string VerificationJson(const Verification& verification);

// 0 when it matches, EXIT_REPLAY_MISMATCH when it does not, 2 (with one line on stderr) when
// the file cannot be read or is no replay of these rules.
int VerifyFile(const std::filesystem::path& file);

}  // namespace ovl::replay
