#pragma once
// Plays a replay's frames into a game that has just opened its menu (its launch frame run): the
// frame time of each frame, its drop as the pointer going down where no control can take it, and
// the recorded start and decisions, given just before the frame's behaviours run. The verifier
// runs it as fast as it goes; the runner's --replay shows it at its own pace.

#include <cstdint>
#include <functional>

#include "engine/FrameStep.h"
#include "replay/Replay.h"

namespace ovl {
class GameScene;
}

namespace ovl::replay {

class ReplayPlayback {
 public:
  ReplayPlayback(const Replay& replay, GameScene& scene) : replay(replay), scene(scene) {}

  bool Done() const { return frame >= replay.frameTimes.size(); }
  std::uint64_t Frame() const { return frame; }  // the next one to play
  float FrameTime() const { return replay.frameTimes[frame]; }
  // Adds the next frame's drop to `input` and gives what runs before its behaviours; then
  // counts the frame as played.
  std::function<void()> Next(FrameInput& input);

 private:
  const Replay& replay;
  GameScene& scene;
  PressThenRelease pointer;
  std::uint64_t frame = 0;
  std::size_t nextEvent = 0;
};

}  // namespace ovl::replay
