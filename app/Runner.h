#pragma once
// The frame loop, in a window or headless. Both run the same game, scene and frames; headless
// draws offscreen, keeps the audio silent, and is deterministic with a seed and a fixed step.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "app/AssetsDir.h"  // FindAssetsDir, for the runner's callers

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
  bool preview = false;  // the mesh preview instead of the game (autoplay has no effect there)
  std::optional<double> monkeyRate;  // events a second of random taps, presses and back keys
  bool checkInvariants = false;      // after every frame; a summary line on stdout at the end
  std::filesystem::path screenshot;
  // Headless, a frame is drawn only when something reads it (a screenshot, a share capture);
  // this draws every one, as a window does, to compare the two.
  bool drawEveryFrame = false;
  std::filesystem::path dumpState;
  std::filesystem::path dataDir;
  std::filesystem::path cacheDir;
  std::filesystem::path assetsDir;  // empty: found from the program (FindAssetsDir)
  // SDL's and the system libraries' own lines (ALSA's without a sound card) reach the terminal.
  bool verbose = false;
  // Plays this replay back instead of a game of the player's: at its own pace in a window, as
  // fast as it goes headless; the exit status is that of --verify.
  std::filesystem::path replay;
  // The online score service (checked before, see ParseScoresUrl); it wins over the deployment
  // settings' "scores_url". Empty: the deployment's, or none.
  std::string scoresUrl;
};

// Exit statuses besides 0: 1 when the game cannot start (no display, no drawing target), 2 for a
// bad command line or input script, and this one when the run went to its end but a dump or a
// screenshot it was asked for could not be written (the log names the file).
inline constexpr int EXIT_OUTPUT_NOT_WRITTEN = 3;
// With --check-invariants: a frame broke one of the game's invariants (one line says which).
inline constexpr int EXIT_INVARIANT_BROKEN = 4;

// Runs the game; returns the process exit status.
int Run(const RunOptions& options);

}  // namespace ovl
