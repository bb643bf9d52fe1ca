#include "replay/ReplayRecorder.h"

#include <algorithm>
#include <limits>

#include "data/DataManager.h"
#include "engine/Application.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "game/GameController.h"
#include "replay/RoundDigest.h"

namespace ovl::replay {

namespace {
// A replay is a few kilobytes a minute; a file this large is none of ours.
constexpr std::size_t MAX_REPLAY_BYTES = 64u << 20;
}  // namespace

ReplayRecorder::ReplayRecorder(GameController& observed, std::filesystem::path dataDir)
    : controller(observed), folder(std::move(dataDir)) {
  controller.roundObserver = this;
  if (folder.empty()) return;
  const std::filesystem::path best = folder / BEST_REPLAY;
  const FileContents read = ReadRegularFile(best, MAX_REPLAY_BYTES);
  if (read.status == ReadStatus::Missing) return;
  if (read.status == ReadStatus::Ok) {
    const DecodedReplay decoded = DecodeReplay(read.bytes);
    if (decoded.replay) {
      bestScore = decoded.replay->score;
      bestBytes = read.bytes;
      return;
    }
    // Another rules version's best, or a damaged file: kept aside, never written over (by the
    // copy of the game that holds the data folder; another copy leaves it be).
    if (Application::KeepsDataInMemory()) return;
    std::string error;
    if (const auto keptAs = MoveAside(best, ".old", &error)) {
      Log::Warning("best replay " + best.string() + " cannot be replayed here (" + decoded.reason + "); kept it as " +
                   keptAs->string());
      return;
    }
  }
  // Unreadable, or it could not be kept aside: this launch leaves it alone.
  bestScore = std::numeric_limits<std::int64_t>::max();
  Log::Error("best replay " + best.string() + " cannot be read or kept aside; it is left as it is");
}

ReplayRecorder::~ReplayRecorder() {
  if (controller.roundObserver == this) controller.roundObserver = nullptr;
}

void ReplayRecorder::NoteFrame() {
  if (!recording) return;
  const std::uint64_t frame = Time::FrameCount();
  if (anyFrameNoted && frame == lastFrameNoted) return;
  anyFrameNoted = true;
  lastFrameNoted = frame;
  round.frameTimes.push_back(Time::DeltaTime());
}

void ReplayRecorder::RoundStarted(const RoundStart& start) {
  // A round begun in a launch's very first frame plays on a board that has not turned once; a
  // re-simulation cannot begin there, so such a round is not recorded.
  recording = Time::FrameCount() > 0;
  if (!recording) {
    lastBytes.clear();  // the round before is no longer the last one
    return;
  }
  round = Replay{};
  round.start = start;
  round.frameTimes.reserve(1 << 12);
  anyFrameNoted = false;
  NoteFrame();
}

void ReplayRecorder::RoundInputTaken(RoundInput input) {
  if (!recording) return;
  NoteFrame();
  round.events.push_back({round.frameTimes.size() - 1, input});
}

void ReplayRecorder::RoundEnded() {
  if (!recording) return;
  NoteFrame();
  recording = false;
  round.score = DataManager::Instance().CurrentScore();
  round.digest = RoundDigest(controller, round.score);
  lastBytes = EncodeReplay(round);
  if (folder.empty() || Application::KeepsDataInMemory()) {
    // No data folder, or another copy of the game holds it: this one keeps its replays in memory.
    if (round.score > bestScore) {
      bestScore = round.score;
      bestBytes = lastBytes;
    }
  } else {
    // The best first: if the disk fills up now, the old best is still whole.
    if (round.score > bestScore) {
      std::string error;
      if (WriteFileAtomic(folder / BEST_REPLAY, lastBytes, &error)) {
        bestScore = round.score;
        bestBytes = lastBytes;
      } else {
        Log::Error("could not save the best replay " + (folder / BEST_REPLAY).string() + " (" + error +
                   "); the one on disk is unchanged");
      }
    }
    Keep(folder / LAST_REPLAY, lastBytes);
  }
  if (onRoundRecorded) onRoundRecorded(lastBytes);
}

void ReplayRecorder::Keep(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
  std::string error;
  if (!WriteFileAtomic(file, bytes, &error))
    Log::Error("could not save the replay " + file.string() + " (" + error + "); the one on disk is unchanged");
}

}  // namespace ovl::replay
