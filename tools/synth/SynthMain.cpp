// ovalith_synth: renders the game's sound clips at build time, as Ogg Vorbis (WAV for the tick).
//
//   ovalith_synth OUTPUT_DIR          writes OUTPUT_DIR/Sound/<clip>.ogg or .wav
//   ovalith_synth --check OUTPUT_DIR  the same, then checks what was rendered, reads every file
//                                     back, decodes it and checks what ships as well
//
// The clips render at the same time, one thread each: the two music loops take most of the time.
// Exit status: 0 done, 1 a file could not be written or failed its check, 2 bad arguments.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <future>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ClipCatalog.h"
#include "ClipCheck.h"
#include "FileIo.h"
#include "ListeningChecks.h"
#include "OggVorbis.h"
#include "PcmClip.h"
#include "audio/SoundNames.h"

namespace {

using ovl::synth::ClipFormat;
using ovl::synth::ClipRecipe;
using ovl::synth::PcmClip;
using Bytes = std::vector<std::uint8_t>;

constexpr int EXIT_WRITE_OR_CHECK_FAILED = 1;
constexpr int EXIT_USAGE = 2;

void PrintUsage(std::FILE* to) { std::fprintf(to, "usage: ovalith_synth [--check] OUTPUT_DIR\n"); }

PcmClip Render(const ClipRecipe& recipe) { return ovl::synth::ToPcm16(recipe.render()); }

// A fixed Ogg stream serial per clip (FNV-1a of its name): the same bytes on every build.
std::uint32_t StreamSerial(std::string_view name) {
  std::uint32_t hash = 2166136261u;
  for (const char c : name) hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619u;
  return hash;
}

ovl::Result<Bytes> Encode(const ClipRecipe& recipe, const PcmClip& pcm) {
  if (recipe.format == ClipFormat::Wav) return ovl::synth::EncodeWav(pcm);
  return ovl::synth::EncodeOggVorbis(pcm, recipe.quality, StreamSerial(recipe.name));
}

ovl::Result<PcmClip> Decode(const ClipRecipe& recipe, std::span<const std::uint8_t> bytes) {
  if (recipe.format == ClipFormat::Wav) return ovl::synth::DecodeWav(bytes);
  return ovl::synth::DecodeOggVorbis(bytes);
}

std::string FileName(const ClipRecipe& recipe, ClipFormat format) {
  return std::string(recipe.name) + std::string(ovl::synth::FileExtension(format));
}

// Checks the clip as rendered, then what actually landed on disk, decoded again, and that a
// second render gives the very same bytes (the build must be reproducible). Empty when all is well.
std::string Verify(const ClipRecipe& recipe, const PcmClip& pcm, const std::filesystem::path& path,
                   const Bytes& written, ovl::synth::ClipLevels& levels) {
  if (const std::string problem = ovl::synth::CheckClip(pcm, recipe.limits); !problem.empty()) {
    return "as rendered " + problem;
  }
  const auto again = Encode(recipe, Render(recipe));
  if (!again || *again != written) return "renders differently the second time";
  const auto bytes = ovl::synth::ReadWholeFile(path);
  if (!bytes) return "cannot be read back: " + bytes.Error();
  if (*bytes != written) return "on disk differs from what was written";
  const auto shipped = Decode(recipe, *bytes);
  if (!shipped) return "cannot be decoded: " + shipped.Error();
  // A loop must come back exactly as long as it was made, or it drifts off its beat and joins
  // on a gap or an overlap: the check holds every decoded clip to its rendered length.
  levels = ovl::synth::MeasureLevels(*shipped);
  if (recipe.format != ClipFormat::Wav) levels.codingErrorDb = ovl::synth::CodingErrorDb(pcm, *shipped);
  const PcmClip* madeFrom = recipe.format == ClipFormat::Wav ? nullptr : &pcm;
  const std::string problem = ovl::synth::CheckClip(*shipped, recipe.limits, madeFrom);
  return problem.empty() ? problem : "as shipped " + problem;
}

struct Outcome {
  std::string report;  // lines to print, in the catalogue's order
  bool writeFailed = false;
  bool checkFailed = false;
  PcmClip pcm;  // as rendered, kept for the listening checks
};

Outcome Make(const ClipRecipe& recipe, const std::filesystem::path& soundDir, bool check) {
  Outcome outcome;
  const std::string fileName = FileName(recipe, recipe.format);
  const std::string shown = std::string(ovl::synth::SOUND_FOLDER) + "/" + fileName;
  const std::filesystem::path path = soundDir / fileName;
  char line[256];

  const PcmClip pcm = Render(recipe);
  if (check) outcome.pcm = pcm;
  const auto bytes = Encode(recipe, pcm);
  const ovl::Status written = bytes ? ovl::synth::WriteFileAtomically(path, *bytes) : ovl::Status(ovl::Fail(bytes.Error()));
  if (!written) {
    outcome.writeFailed = true;
    std::snprintf(line, sizeof line, "synth: cannot write %s: %s\n", path.c_str(), written.Error().c_str());
    outcome.report = line;
    return outcome;
  }
  // A file of the clip's other format, left by an older build, would be loaded in its place.
  const ClipFormat other = recipe.format == ClipFormat::Wav ? ClipFormat::Vorbis : ClipFormat::Wav;
  std::error_code ignored;
  std::filesystem::remove(soundDir / FileName(recipe, other), ignored);
  std::snprintf(line, sizeof line, "synth: wrote %s (%.2f s, %.0f KiB)\n", shown.c_str(), pcm.Seconds(),
                static_cast<double>(bytes->size()) / 1024.0);
  outcome.report = line;
  if (!check) return outcome;

  ovl::synth::ClipLevels levels;
  const std::string problem = Verify(recipe, pcm, path, *bytes, levels);
  if (problem.empty()) {
    std::snprintf(line, sizeof line,
                  "synth: ok %s (peak %.1f dBFS, rms %.1f dBFS, above 8 kHz %.1f dB, coding error %.1f dB)\n",
                  shown.c_str(), levels.peakDb, levels.rmsDb, levels.highBandDb, levels.codingErrorDb);
  } else {
    outcome.checkFailed = true;
    std::snprintf(line, sizeof line, "synth: FAILED %s %s\n", shown.c_str(), problem.c_str());
  }
  outcome.report += line;
  return outcome;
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

  std::vector<std::future<Outcome>> pending;
  for (const ClipRecipe& recipe : ovl::synth::ClipCatalog()) {
    pending.push_back(std::async(std::launch::async, Make, std::cref(recipe), std::cref(soundDir), check));
  }
  int passed = 0;
  int failed = 0;
  bool writeFailed = false;
  std::vector<Outcome> outcomes;
  for (auto& result : pending) outcomes.push_back(result.get());
  const PcmClip* ingame = nullptr;
  const PcmClip* menu = nullptr;
  const PcmClip* gameOver = nullptr;
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    const std::string_view name = ovl::synth::ClipCatalog()[i].name;
    if (name == ovl::sounds::INGAME_MUSIC) ingame = &outcomes[i].pcm;
    if (name == ovl::sounds::MENU_MUSIC) menu = &outcomes[i].pcm;
    if (name == ovl::sounds::GAME_OVER) gameOver = &outcomes[i].pcm;
  }
  for (const Outcome& outcome : outcomes) {
    std::fputs(outcome.report.c_str(), outcome.writeFailed ? stderr : stdout);
    writeFailed = writeFailed || outcome.writeFailed;
    if (outcome.checkFailed || outcome.writeFailed) {
      ++failed;
    } else {
      ++passed;
    }
  }
  // What a long session hears: how the loop repeats, the snare's top, the sting's key.
  if (check && ingame != nullptr && menu != nullptr && gameOver != nullptr) {
    for (const auto& l : ovl::synth::ListeningChecks(*ingame, *menu, *gameOver)) {
      std::printf("synth: %s %s: %s\n", l.ok ? "ok" : "FAILED", l.what.c_str(), l.figure.c_str());
      if (l.ok) {
        ++passed;
      } else {
        ++failed;
      }
    }
  }
  if (check) std::printf("synth: %d passed, %d failed\n", passed, failed);
  std::fflush(stdout);
  return writeFailed || failed != 0 ? EXIT_WRITE_OR_CHECK_FAILED : 0;
}
