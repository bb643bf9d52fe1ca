#pragma once
// The frame loop, in a window or headless. Both run the same game, scene and frames; headless
// draws offscreen, keeps the audio silent, and is deterministic with a seed and a fixed step.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace ovl {

struct RunOptions {
  bool headless = false;
  int width = 540;
  int height = 960;
  std::optional<std::uint64_t> seed;
  std::optional<double> fixedDt;      // headless: 1/60 unless given
  std::optional<std::uint64_t> frames;  // headless: 600 unless given or a script quits
  std::filesystem::path inputScript;
  bool autoplay = false;
  std::optional<double> monkeyRate;  // events a second of random taps, presses and back keys
  bool checkInvariants = false;      // after every frame; a summary line on stdout at the end
  std::filesystem::path screenshot;
  std::filesystem::path dumpState;
  std::filesystem::path dataDir;
  std::filesystem::path cacheDir;
  std::filesystem::path assetsDir;  // empty: next to the program, else the build's
};

// Exit statuses besides 0: 1 when the game cannot start (no display, no drawing target), 2 for a
// bad command line or input script, and this one when the run went to its end but a dump or a
// screenshot it was asked for could not be written (the log names the file).
inline constexpr int EXIT_OUTPUT_NOT_WRITTEN = 3;
// With --check-invariants: a frame broke one of the game's invariants (one line says which).
inline constexpr int EXIT_INVARIANT_BROKEN = 4;

// Runs the game; returns the process exit status.
int Run(const RunOptions& options);

// Where the sounds and fonts are: assets/ beside the program, else the build's assets folder.
std::filesystem::path FindAssetsDir();

}  // namespace ovl
