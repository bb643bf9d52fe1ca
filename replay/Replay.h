#pragma once
// A replay: one round, from the frame it began to the frame its end was decided, as the rules
// saw it: how it began (and what it carried over), the frame time of every frame exactly as the
// simulation used it, the input that changed it at its frame, and the outcome it claims.
//
// The file, little-endian throughout (varint: 7 bits a byte, low first, at most 10 bytes;
// zigzag: n >= 0 as 2n, n < 0 as -2n - 1):
//
//   "OVRP"                       magic
//   u8      format version       (1)
//   varint  rules version        (RULES_VERSION of the build that played it)
//   u64     seed                 the round's own random draws
//   u8      start kind           0 Play from the menu, 1 a restart
//   f64     start time           game time of the first frame
//   varint  slot, varint streak
//   u8      flags                1 hasCenter, 2 arc turns left, 4 ring turns left,
//                                8 the newest ring turned left
//   f32 x 8 arc rotation, arc size, arc speed, ring rotation, ring speed, running arc speed,
//           running ring speed, newest ring's speed
//   varint  frames N             1 .. MAX_FRAMES
//   frame times, until N are given, each token a varint t:
//           t even: one frame whose f32 bits are the previous frame's plus the zigzag-coded
//                   t / 2 (the first frame's "previous" is 0); after the first frame never 0
//           t odd:  (t - 1) / 2 more frames (at least 1) with the previous frame's time; never
//                   two runs in a row (so every replay has exactly one spelling)
//   varint  events E             at most N * 3
//   E x     varint frame delta (from the last event's frame, the first from 0), u8 kind
//           (1 tap, 2 continue taken, 3 continue declined); frames in order, each < N
//   varint  score                the claim: the score at the end, N frames, and
//   u64     digest               the final state's digest (see RoundDigest)
//
// Nothing may follow. The start's rotations lie in [0, 360), the arc's size in [0, 360], its
// speeds in [0, 1000]; every frame time is finite, in [0, MAX_FRAME_SECONDS], and together they
// are at most MAX_ROUND_SECONDS.

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "game/BoardRules.h"
#include "game/RoundObserver.h"

namespace ovl::replay {

inline constexpr std::uint8_t FORMAT_VERSION = 1;
// The messages say "0..1" and "6 hours": change them with these.
// The longest frame any way of playing uses: --fixed-dt goes up to 1 s (a window and the page
// count a longer stall as 0.1 s).
inline constexpr double MAX_FRAME_SECONDS = 1.0;
// A perfect player can play for hours; six is more than any round has a reason to last.
inline constexpr double MAX_ROUND_SECONDS = 6.0 * 3600.0;
// Six hours at 240 frames a second.
inline constexpr std::uint64_t MAX_FRAMES = 6ull * 3600ull * 240ull;

struct ReplayEvent {
  std::uint64_t frame = 0;  // counted from the round's first frame, 0
  RoundInput input = RoundInput::Tap;
};

struct Replay {
  std::uint32_t rulesVersion = RULES_VERSION;
  RoundStart start;
  std::vector<float> frameTimes;  // one a frame
  std::vector<ReplayEvent> events;
  std::int64_t score = 0;  // the claimed outcome
  std::uint64_t digest = 0;
};

std::vector<std::uint8_t> EncodeReplay(const Replay& replay);
// The same bytes into `out` (emptied first), which keeps its storage: a recorder that encodes
// every round into one buffer allocates only for a round longer than any before.
void EncodeReplayInto(const Replay& replay, std::vector<std::uint8_t>& out);

// A stretch of frames with one frame time (the same bits): how a recorder keeps them, so that a
// fixed step costs one entry however long the round runs.
struct FrameTimeRun {
  float seconds = 0.0f;
  std::uint32_t frames = 0;
};
// The same bytes, with the frame times given as runs in place of replay.frameTimes (which is
// not read). Two runs in a row of the same time count as one.
void EncodeReplayInto(const Replay& replay, std::span<const FrameTimeRun> frameTimes, std::vector<std::uint8_t>& out);

struct DecodedReplay {
  std::optional<Replay> replay;
  std::string reason;  // one line, when there is no replay
};
// Strict: every length is checked, nothing may follow the last field, and a replay of another
// format or rules version is refused with the version named.
DecodedReplay DecodeReplay(std::span<const std::uint8_t> bytes);

// The bits of a float and back (the browser's C++ library has no std::bit_cast).
template <typename To, typename From>
To BitCopy(const From& from) {
  static_assert(sizeof(To) == sizeof(From));
  To to;
  std::memcpy(&to, &from, sizeof to);
  return to;
}

// The digest as the README writes it: 16 lowercase hex digits.
std::string DigestHex(std::uint64_t digest);

}  // namespace ovl::replay
