// ovalith_synth: renders the game's sound clips as WAV files at build time.
//
//   ovalith_synth OUTPUT_DIR          writes OUTPUT_DIR/Sound/*.wav
//   ovalith_synth --check OUTPUT_DIR  the same, then reads every file back and checks it
//
// Exit status: 0 done, 1 a file could not be written or failed its check, 2 bad arguments.

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ClipCatalog.h"
#include "ClipCheck.h"
#include "FileIo.h"
#include "PcmClip.h"

namespace {

using ovl::synth::ClipRecipe;

constexpr int EXIT_WRITE_OR_CHECK_FAILED = 1;
constexpr int EXIT_USAGE = 2;

void PrintUsage(std::FILE* to) { std::fprintf(to, "usage: ovalith_synth [--check] OUTPUT_DIR\n"); }

ovl::synth::PcmClip Render(const ClipRecipe& recipe) { return ovl::synth::ToPcm16(recipe.render()); }

// Checks what actually landed on disk, and that a second render gives the very same bytes
// (the build must be reproducible). Empty when all is well.
std::string VerifyWritten(const ClipRecipe& recipe, const std::filesystem::path& path,
                          const std::vector<std::uint8_t>& written, ovl::synth::ClipLevels& levels) {
  if (ovl::synth::EncodeWav(Render(recipe)) != written) return "renders differently the second time";
  std::string error;
  const auto bytes = ovl::synth::ReadWholeFile(path, error);
  if (!bytes) return "cannot be read back: " + error;
  if (*bytes != written) return "on disk differs from what was written";
  const auto clip = ovl::synth::DecodeWav(*bytes, error);
  if (!clip) return "cannot be decoded: " + error;
  levels = ovl::synth::MeasureLevels(*clip);
  return ovl::synth::CheckClip(*clip, recipe.limits);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    PrintUsage(stdout);
    return 0;
  }
  const bool check = args.size() == 2 && args[0] == "--check";
  if (!check && (args.size() != 1 || args[0].starts_with("-"))) {
    PrintUsage(stderr);
    return EXIT_USAGE;
  }
  const std::filesystem::path soundDir = std::filesystem::path(args.back()) / ovl::synth::SOUND_FOLDER;

  std::error_code ec;
  std::filesystem::create_directories(soundDir, ec);
  if (ec) {
    std::fprintf(stderr, "synth: cannot create %s: %s\n", soundDir.c_str(), ec.message().c_str());
    return EXIT_WRITE_OR_CHECK_FAILED;
  }

  int passed = 0;
  int failed = 0;
  for (const ClipRecipe& recipe : ovl::synth::ClipCatalog()) {
    const std::string fileName = std::string(recipe.name) + ".wav";
    const std::string shown = std::string(ovl::synth::SOUND_FOLDER) + "/" + fileName;
    const std::filesystem::path path = soundDir / fileName;
    const ovl::synth::PcmClip pcm = Render(recipe);
    const std::vector<std::uint8_t> bytes = ovl::synth::EncodeWav(pcm);
    std::string error;
    if (!ovl::synth::WriteFileAtomically(path, bytes, error)) {
      std::fprintf(stderr, "synth: cannot write %s: %s\n", path.c_str(), error.c_str());
      return EXIT_WRITE_OR_CHECK_FAILED;
    }
    std::printf("synth: wrote %s (%.2f s)\n", shown.c_str(), pcm.Seconds());
    if (!check) continue;

    ovl::synth::ClipLevels levels;
    const std::string problem = VerifyWritten(recipe, path, bytes, levels);
    if (problem.empty()) {
      ++passed;
      std::printf("synth: ok %s (peak %.1f dBFS, rms %.1f dBFS, above 8 kHz %.1f dB)\n", shown.c_str(),
                  levels.peakDb, levels.rmsDb, levels.highBandDb);
    } else {
      ++failed;
      std::printf("synth: FAILED %s %s\n", shown.c_str(), problem.c_str());
    }
  }
  if (check) std::printf("synth: %d passed, %d failed\n", passed, failed);
  std::fflush(stdout);
  return failed == 0 ? 0 : EXIT_WRITE_OR_CHECK_FAILED;
}
