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
  // Built once: a round's end writes them without making a path.
  bestPath = folder / BEST_REPLAY;
  lastPath = folder / LAST_REPLAY;
  const std::filesystem::path& best = bestPath;
  const auto read = ReadRegularFile(best, MAX_REPLAY_BYTES);
  if (!read && read.Error().status == ReadStatus::Missing) return;
  if (read) {
    const DecodedReplay decoded = DecodeReplay(*read);
    if (decoded.replay) {
      bestScore = decoded.replay->score;
      bestBytes = *read;
      return;
    }
    // Another rules version's best, or a damaged file: kept aside, never written over (by the
    // copy of the game that holds the data folder; another copy leaves it be).
    if (Application::KeepsDataInMemory()) return;
    if (const auto keptAs = MoveAside(best, ".old")) {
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

namespace {
// A list that is full takes room for a whole chunk more at once, never one entry a frame.
template <class T>
void GrowByChunk(std::vector<T>& list, std::size_t chunk) {
  if (list.size() == list.capacity()) list.reserve(list.capacity() + chunk);
}
}  // namespace

void ReplayRecorder::NoteFrame() {
  if (!recording) return;
  const std::uint64_t frame = Time::FrameCount();
  if (anyFrameNoted && frame == lastFrameNoted) return;
  anyFrameNoted = true;
  lastFrameNoted = frame;
  ++framesNoted;
  const float dt = Time::DeltaTime();
  roundSeconds += dt;
  if (roundSeconds > MAX_ROUND_SECONDS) {
    // Longer than a replay may be: no reader would take it, so it is not kept, and what it
    // has noted so far goes (a perfect player's endless round keeps no list growing).
    recording = false;
    lastBytes.clear();  // the round before is no longer the last one
    frameRuns = {};
    round.events = {};
    return;
  }
  // A stretch of frames of one time is one entry, so a fixed step's round of any length, ten
  // hours of it included, keeps its frames in a few bytes.
  if (!frameRuns.empty() && BitCopy<std::uint32_t>(frameRuns.back().seconds) == BitCopy<std::uint32_t>(dt) &&
      frameRuns.back().frames < std::numeric_limits<std::uint32_t>::max()) {
    ++frameRuns.back().frames;
    return;
  }
  GrowByChunk(frameRuns, FRAME_CHUNK);
  frameRuns.push_back({dt, 1});
}

void ReplayRecorder::RoundStarted(const RoundStart& start) {
  // A round begun in a launch's very first frame plays on a board that has not turned once; a
  // re-simulation cannot begin there, so such a round is not recorded.
  recording = Time::FrameCount() > 0;
  if (!recording) {
    lastBytes.clear();  // the round before is no longer the last one
    return;
  }
  // The lists keep their storage from the last round: a round no longer than any before it
  // allocates nothing as it is recorded.
  round.rulesVersion = RULES_VERSION;
  round.frameTimes.clear();
  frameRuns.clear();
  framesNoted = 0;
  roundSeconds = 0.0;
  round.events.clear();
  round.score = 0;
  round.digest = 0;
  round.start = start;
  GrowByChunk(frameRuns, FRAME_CHUNK);
  GrowByChunk(round.events, EVENT_CHUNK);
  anyFrameNoted = false;
  NoteFrame();
}

void ReplayRecorder::RoundInputTaken(RoundInput input) {
  if (!recording) return;
  NoteFrame();
  GrowByChunk(round.events, EVENT_CHUNK);
  round.events.push_back({framesNoted - 1, input});
}

void ReplayRecorder::RoundEnded() {
  if (!recording) return;
  NoteFrame();
  recording = false;
  round.score = DataManager::Instance().CurrentScore();
  round.digest = RoundDigest(controller, round.score);
  EncodeReplayInto(round, frameRuns, lastBytes);
  if (folder.empty() || Application::KeepsDataInMemory()) {
    // No data folder, or another copy of the game holds it: this one keeps its replays in memory.
    if (round.score > bestScore) {
      bestScore = round.score;
      bestBytes = lastBytes;
    }
  } else {
    // The best first: if the disk fills up now, the old best is still whole.
    if (round.score > bestScore) {
      if (const Status written = WriteFileAtomic(bestPath, std::span<const std::uint8_t>(lastBytes))) {
        bestScore = round.score;
        bestBytes = lastBytes;
      } else {
        Log::Error("could not save the best replay " + bestPath.string() + " (" + written.Error() +
                   "); the one on disk is unchanged");
      }
    }
    Keep(lastPath, lastBytes);
  }
  if (onRoundRecorded) onRoundRecorded(lastBytes);
}

void ReplayRecorder::Keep(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
  if (const Status written = WriteFileAtomic(file, bytes); !written)
    Log::Error("could not save the replay " + file.string() + " (" + written.Error() + "); the one on disk is unchanged");
}

}  // namespace ovl::replay
