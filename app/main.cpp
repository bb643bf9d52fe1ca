// Ovalith: rings turn, a tap drops the arc into the gap.

#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <regex>
#include <string>

#include "app/CommandLine.h"
#include "app/Runner.h"
#include "engine/Excerpt.h"
#include "engine/StartupHeap.h"
#include "app/VerifyCommand.h"
#include "platform/ScoresUrl.h"

namespace {
// A write past the file-size limit, or into a pipe whose reader has gone, fails like any other
// write (EFBIG, EPIPE) instead of ending the game. A handler that does nothing, not SIG_IGN, so
// the programs the game starts get the default back.
void CarryOn(int) {}
// Installs the handler for both signals. Any write or child process that relies on it must come
// after this call, which is why main makes it before parsing starts.
void WritesFailInsteadOfKilling() {
  struct sigaction action {};
  action.sa_handler = CarryOn;
  // Without SA_RESTART, a system call interrupted by one of these signals could fail with EINTR in
  // code that does not expect it.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGXFSZ, &action, nullptr);
  sigaction(SIGPIPE, &action, nullptr);
}
}  // namespace

// Exit codes set here: 0 after help or version, 1 for a bad --scores-url, 2 for any other bad
// argument. Otherwise the process ends with what VerifyFile or Run returns.
int main(int argc, char** argv) {
  ovl::PrepareStartupHeap();
  WritesFailInsteadOfKilling();
  // The parser keeps references to these fields and to the strings below and writes into them
  // during parse, so they must live at least until parse returns.
  ovl::RunOptions options;
  CLI::App app{"Ovalith: a one-finger arcade game. Tap to drop the arc into the gap.", "ovalith"};
  app.set_version_flag("--version", std::string("ovalith ") + OVALITH_VERSION);
  std::string size;
  // Numbers are read as text so that every value is checked exactly (see CommandLine.h).
  std::string seed;
  std::string fixedDt;
  std::string frames;
  std::string monkeyRate;
  app.add_flag("--headless", options.headless, "Run without a window: offscreen drawing, silent audio");
  // The app owns the option objects. Their pointers are kept because testing one, as in
  // *sizeOption, tells whether the user gave the option, so the defaults in RunOptions stay
  // untouched when it is absent.
  auto* sizeOption = app.add_option("--size", size, "Window or offscreen size in pixels, WxH (default 540x960)");
  auto* seedOption = app.add_option("--seed", seed, "Seed of the random source, 0 to 2^64-1 (default: from the clock)")
                         ->type_name("N")
                         ->check(ovl::SeedValue());
  auto* dtOption = app.add_option("--fixed-dt", fixedDt, "Fixed frame step, 0.001 to 1 seconds (headless default 1/60)")
                       ->type_name("SECONDS")
                       ->check(ovl::FixedDtValue());
  auto* framesOption = app.add_option("--frames", frames, "Run frames 0 to N-1, N up to 10^9 (headless default 600)")
                           ->type_name("N")
                           ->check(ovl::FramesValue());
  // The script is read, so it must already exist. The output paths below are checked only for
  // being non-empty, since a run may create them.
  app.add_option("--input", options.inputScript, "Input script: FRAME ACTION [ARGS] a line")
      ->check(ovl::NonEmptyPath("a script file"))
      ->check(CLI::ExistingFile);
  app.add_flag("--autoplay", options.autoplay, "Play as a perfect player would");
  app.add_flag("--preview", options.preview,
               "Open the mesh preview instead of the game: discs and ring sectors animating, labelled");
  auto* monkeyOption =
      app.add_option("--monkey", monkeyRate, "Random taps, presses and back keys, RATE a second (up to 100)")
          ->type_name("RATE")
          ->check(ovl::MonkeyRateValue());
  app.add_flag("--check-invariants", options.checkInvariants,
               "Check the game's invariants after every frame; stop at the first broken (exit 4)");
  app.add_option("--screenshot", options.screenshot, "Write the last frame as a PNG")
      ->check(ovl::NonEmptyPath("a file name"));
  app.add_flag("--draw-every-frame", options.drawEveryFrame,
               "Headless: draw every frame, not only those a screenshot or a share capture reads");
  app.add_option("--dump-state", options.dumpState, "Write the last frame's state as JSON")
      ->check(ovl::NonEmptyPath("a file name"));
  app.add_option("--data-dir", options.dataDir, "Folder for the save file and settings")
      ->check(ovl::NonEmptyPath("a folder"));
  app.add_option("--cache-dir", options.cacheDir, "Folder for the cache")->check(ovl::NonEmptyPath("a folder"));
  app.add_flag("--verbose", options.verbose,
               "Let SDL and the system libraries (ALSA, Wayland) print their own messages too");
  app.add_option("--replay", options.replay,
                 "Play a replay back (REPLAY shows in a corner; Escape or a tap ends it); exit as --verify")
      ->type_name("FILE")
      ->check(ovl::NonEmptyPath("a replay file"));
  // No check is attached here: the URL is parsed after the command line, and a bad one exits with
  // 1 instead of the parser's 2.
  app.add_option("--scores-url", options.scoresUrl,
                 "The online score service: https://HOST[:PORT] (http only to this machine); wins over the deployment's")
      ->type_name("URL");
  std::string verify;
  app.add_option("--verify", verify,
                 "Re-simulate a replay without a window and print its outcome as one JSON line (exit 0 when it "
                 "matches its claim, 5 when not)")
      ->type_name("FILE")
      ->check(ovl::NonEmptyPath("a replay file"));

  // CLI11 reports help and version by throwing, and both types derive from ParseError. Their
  // handlers must stay above the general one, or --help would print as an error and exit with 2.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
    return 0;
  } catch (const CLI::CallForVersion&) {
    std::printf("ovalith %s\n", OVALITH_VERSION);
    return 0;
  } catch (const CLI::ParseError& e) {
    // CLI11 quotes what it was given (a path that does not exist) as it is.
    std::fprintf(stderr, "ovalith: %s\n%s", ovl::PrintableLine(e.what()).c_str(), app.help().c_str());
    return 2;
  }
  // Verification returns before the checks below, so a malformed --size beside --verify goes
  // unreported. Values with validators were already checked inside parse.
  if (!verify.empty()) return ovl::replay::VerifyFile(verify);
  // The count catches an explicitly empty value: --scores-url "" leaves the string empty but still
  // has to go through ParseScoresUrl. The parsed result serves only as a check, and Run receives
  // the original text.
  if (!options.scoresUrl.empty() || app.count("--scores-url") > 0) {
    if (const auto url = ovl::ParseScoresUrl(options.scoresUrl); !url) {
      std::fprintf(stderr, "ovalith: --scores-url: %s, got %s\n", url.Error().c_str(),
                   ovl::QuotedExcerpt(options.scoresUrl).c_str());
      return 1;
    }
  }
  if (*sizeOption) {
    std::smatch m;
    // At most five digits a side keeps std::stoi within int, the largest value being 99999. The
    // match is tested first, so the groups are read only when they exist: 1080x1920 passes, 15x900
    // matches but fails the lower limit, and 540X960 does not match at all.
    const std::regex pattern(R"(^(\d{1,5})x(\d{1,5})$)");
    if (!std::regex_match(size, m, pattern) || std::stoi(m[1]) < 16 || std::stoi(m[2]) < 16 ||
        std::stoi(m[1]) > 8192 || std::stoi(m[2]) > 8192) {
      std::fprintf(stderr, "ovalith: --size wants WxH with each side from 16 to 8192, got %s\n%s",
                   ovl::QuotedExcerpt(size).c_str(), app.help().c_str());
      return 2;
    }
    // The match results point into size, so that string must not change before both sides are
    // read.
    options.width = std::stoi(m[1]);
    options.height = std::stoi(m[2]);
  }
  // The validators have passed every given value, so these parses succeed.
  if (!options.replay.empty() && (*seedOption || *dtOption)) {
    std::fputs("ovalith: --replay plays at the replay's own seed and frame times; --seed and --fixed-dt are ignored\n",
               stderr);
  } else {
    if (*seedOption) options.seed = *ovl::ParseSeed(seed);
    if (*dtOption) options.fixedDt = *ovl::ParseFixedDt(fixedDt);
  }
  // Frame count and monkey rate are applied with or without a replay, unlike the seed and the
  // frame step.
  if (*framesOption) options.frames = *ovl::ParseFrames(frames);
  if (*monkeyOption) options.monkeyRate = *ovl::ParseMonkeyRate(monkeyRate);
  return ovl::Run(options);
}
