#pragma once
// The checks on the command line's values, beyond what CLI11 knows: each numeric option takes
// exactly the values that make sense, and a path option given is never empty. A bad value
// fails the parse with one short line saying what is expected ("--frames: wants ..., got '0'").

#include <CLI/CLI.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Result.h"

namespace ovl {

// A fixed step shorter than a millisecond freezes the game in practice; longer than a second
// makes every tween jump.
inline constexpr double MIN_FIXED_DT = 0.001;
inline constexpr double MAX_FIXED_DT = 1.0;
// A billion frames is over six months of play at 60 per second: plenty for any soak run.
inline constexpr std::uint64_t MAX_FRAMES = 1'000'000'000;
// The monkey's events a second: faster than any finger, and already more than one a frame at
// the default step (it never acts more than once a frame).
inline constexpr double MAX_MONKEY_RATE = 100.0;

// Each fails with the message the player sees after the option's name ("wants a whole number
// of frames from 1 to 1000000000, got '0'").
// Decimal digits only, 0 to 2^64 - 1.
Result<std::uint64_t> ParseSeed(std::string_view text);
// A finite number of seconds from MIN_FIXED_DT to MAX_FIXED_DT.
Result<double> ParseFixedDt(std::string_view text);
// Decimal digits only, 1 to MAX_FRAMES.
Result<std::uint64_t> ParseFrames(std::string_view text);
// A finite number of events a second, above 0 and up to MAX_MONKEY_RATE.
Result<double> ParseMonkeyRate(std::string_view text);

// Validators that reject what the parsers above reject, with their message.
CLI::Validator SeedValue();
CLI::Validator FixedDtValue();
CLI::Validator FramesValue();
CLI::Validator MonkeyRateValue();
// what: "a folder", "a script file", ... for "wants a folder, got an empty path".
CLI::Validator NonEmptyPath(std::string what);

}  // namespace ovl
