#pragma once
// Records every round the controller plays as a replay and keeps two in the data folder:
// "last.replay", the round just played, and "best.replay", the best round so far (replaced only
// by a higher score, written whole or not at all, so a crash or a full disk never loses it). A
// round that lasts longer than a replay may (six hours) is not recorded.

#include <filesystem>
#include <functional>
#include <optional>
#include <span>

#include "game/RoundObserver.h"
#include "replay/Replay.h"

namespace ovl {
class GameController;
}

namespace ovl::replay {

inline constexpr const char* LAST_REPLAY = "last.replay";
inline constexpr const char* BEST_REPLAY = "best.replay";

class ReplayRecorder : public RoundObserver {
 public:
  // Observes `controller` from now on. With no data folder the replays stay in memory.
  ReplayRecorder(GameController& controller, std::filesystem::path dataDir);
  ~ReplayRecorder() override;
  ReplayRecorder(const ReplayRecorder&) = delete;
  ReplayRecorder& operator=(const ReplayRecorder&) = delete;

  void FrameStarted() override { NoteFrame(); }
  void RoundStarted(const RoundStart& start) override;
  void RoundInputTaken(RoundInput input) override;
  void RoundEnded() override;

  // The round just played, as it was written; empty when the last round began was not recorded.
  const std::vector<std::uint8_t>& LastRoundBytes() const { return lastBytes; }
  // The best round: best.replay as it was read or last written (or, for a copy that keeps its
  // data in memory, the best it has seen); empty while there is none.
  const std::vector<std::uint8_t>& BestRoundBytes() const { return bestBytes; }
  // Told of every round recorded, after its files were written.
  std::function<void(std::span<const std::uint8_t>)> onRoundRecorded;

 private:
  void NoteFrame();
  void Keep(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);

  // A round's lists grow by these many entries at a time: 4096 changes of the frame time (a
  // fixed step never changes; a window's changes about every frame, 68 s at 60 a second) and
  // 256 inputs.
  static constexpr std::size_t FRAME_CHUNK = 1 << 12;
  static constexpr std::size_t EVENT_CHUNK = 256;

  GameController& controller;
  std::filesystem::path folder;
  std::filesystem::path bestPath;  // folder / BEST_REPLAY, or empty with no folder
  std::filesystem::path lastPath;  // folder / LAST_REPLAY
  bool recording = false;
  Replay round;  // all but its frame times, which are kept as runs:
  std::vector<FrameTimeRun> frameRuns;
  std::uint64_t framesNoted = 0;
  double roundSeconds = 0.0;  // a round longer than MAX_ROUND_SECONDS is not recorded
  std::uint64_t lastFrameNoted = 0;
  bool anyFrameNoted = false;
  std::int64_t bestScore = -1;  // of best.replay; -1 while there is none
  std::vector<std::uint8_t> lastBytes;
  std::vector<std::uint8_t> bestBytes;
};

}  // namespace ovl::replay
