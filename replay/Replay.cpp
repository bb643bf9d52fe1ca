/*
 * Writes a recorded round as compact bytes and reads it back, refusing what does not fit. The
 * order is header with start state, frame count and times, events, score, digest; the encoder and
 * DecodeReplay must keep the same order and widths. FrameTimeWriter folds equal frame times into
 * runs, which the decoder expands again. Numbers and runs have one accepted spelling each, and the
 * first failure stops all later reads and becomes the returned reason.
 */
#include "replay/Replay.h"

#include <cmath>
#include <algorithm>
#include <cstring>

namespace ovl::replay {

namespace {

constexpr std::uint8_t MAGIC[4] = {'O', 'V', 'R', 'P'};
constexpr int START_FLOATS = 8;
// Bits of the header's single flag byte. The decoder refuses a byte with bits outside 0x0F, so a
// further flag needs that mask widened too.
constexpr std::uint8_t FLAG_HAS_CENTER = 1;
constexpr std::uint8_t FLAG_ARC_LEFT = 2;
constexpr std::uint8_t FLAG_RING_LEFT = 4;
constexpr std::uint8_t FLAG_PREV_LEFT = 8;

// Gives small changes of either sign small unsigned numbers, which make short varints: 0, -1, 1,
// -2 become 0, 1, 2, 3. The right shift spreads the sign bit over the whole word.
std::uint64_t ZigZag(std::int64_t n) {
  return (static_cast<std::uint64_t>(n) << 1) ^ static_cast<std::uint64_t>(n >> 63);
}
// Undoes ZigZag: for 3 the low bit is set, so 1 ^ -1 gives -2.
std::int64_t UnZigZag(std::uint64_t z) {
  return static_cast<std::int64_t>(z >> 1) ^ -static_cast<std::int64_t>(z & 1);
}

class Writer {
 public:
  explicit Writer(std::vector<std::uint8_t>& bytes) : out(bytes) {}
  void Byte(std::uint8_t b) { out.push_back(b); }
  // Seven bits a byte, lowest first, the high bit set while more follow: 300 becomes 0xAC 0x02.
  void Varint(std::uint64_t v) {
    while (v >= 0x80) {
      out.push_back(static_cast<std::uint8_t>(v | 0x80));
      v >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(v));
  }
  // Shifting puts the lowest byte first whatever the machine's own byte order.
  void U64(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void F32(float f) { U32(BitCopy<std::uint32_t>(f)); }
  void F64(double d) { U64(BitCopy<std::uint64_t>(d)); }
  std::vector<std::uint8_t>& out;
};

// Reads forward; the first thing that does not fit sets the reason, and every later read fails.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : data(bytes) {}
  bool Failed() const { return !reason.empty(); }
  std::size_t Left() const { return data.size() - at; }
  std::size_t At() const { return at; }
  void Fail(std::string why) {
    if (reason.empty()) reason = std::move(why);
  }
  // Reads ask here before they touch data, so after a failure they return 0 and the position stays
  // where it is.
  bool Need(std::size_t n, const char* what) {
    if (Failed()) return false;
    if (Left() < n) {
      Fail(std::string("cut off in ") + what + " at byte " + std::to_string(at));
      return false;
    }
    return true;
  }
  std::uint8_t Byte(const char* what) {
    if (!Need(1, what)) return 0;
    return data[at++];
  }
  std::uint64_t Varint(const char* what) {
    std::uint64_t v = 0;
    for (int i = 0; i < 10; ++i) {
      if (!Need(1, what)) return 0;
      const std::uint8_t b = data[at++];
      // Nine bytes carry 63 bits, so the tenth may add only one more.
      if (i == 9 && b > 1) break;  // more than 64 bits
      v |= static_cast<std::uint64_t>(b & 0x7F) << (7 * i);
      if ((b & 0x80) == 0) {
        // 0x80 0x00 would also mean 0; refusing a zero last byte leaves each number a single
        // spelling.
        if (i > 0 && b == 0) break;  // a longer spelling than needed
        return v;
      }
    }
    Fail(std::string("bad number in ") + what + " at byte " + std::to_string(at));
    return 0;
  }
  std::uint64_t U64(const char* what) {
    if (!Need(8, what)) return 0;
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(data[at++]) << (8 * i);
    return v;
  }
  std::uint32_t U32(const char* what) {
    if (!Need(4, what)) return 0;
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(data[at++]) << (8 * i);
    return v;
  }
  float F32(const char* what) { return BitCopy<float>(U32(what)); }
  double F64(const char* what) { return BitCopy<double>(U64(what)); }
  std::string reason;

 private:
  std::span<const std::uint8_t> data;
  std::size_t at = 0;
};

}  // namespace

std::vector<std::uint8_t> EncodeReplay(const Replay& r) {
  std::vector<std::uint8_t> bytes;
  EncodeReplayInto(r, bytes);
  return bytes;
}

namespace {

// Frame times as the format keeps them: a time that differs from the one before as the change
// of its bits, a stretch of the same time as its length.
class FrameTimeWriter {
 public:
  explicit FrameTimeWriter(Writer& out) : w(out) {}
  // The first frame of a new time is written as a change and the following ones are only counted,
  // so five equal frames become one change and a run of 4. Bits are compared, not values, so each
  // float comes back exactly.
  void Add(float seconds, std::uint64_t frames) {
    if (frames == 0) return;
    const std::uint32_t bits = BitCopy<std::uint32_t>(seconds);
    if (!any || bits != previous) {
      Close();
      // The lowest bit of a token tells a change (0) from a run (1). The difference is taken in 64
      // bits, since two 32-bit patterns can lie further apart than 32 signed bits hold.
      w.Varint(ZigZag(static_cast<std::int64_t>(bits) - static_cast<std::int64_t>(previous)) << 1);
      previous = bits;
      any = true;
      --frames;
    }
    run += frames;
  }
  // Writes the pending run, 4 as the token 9. It has to come before each new change to keep the
  // order, and once after the last Add, or the final run would be lost.
  void Close() {
    if (run > 0) w.Varint((run << 1) | 1);
    run = 0;
  }

 private:
  Writer& w;
  std::uint32_t previous = 0;
  bool any = false;
  std::uint64_t run = 0;
};

void WriteHeader(Writer& w, const Replay& r) {
  for (std::uint8_t b : MAGIC) w.Byte(b);
  w.Byte(FORMAT_VERSION);
  w.Varint(r.rulesVersion);
  const RoundStart& s = r.start;
  w.U64(s.seed);
  w.Byte(static_cast<std::uint8_t>(s.kind));
  w.F64(s.startTime);
  w.Varint(static_cast<std::uint64_t>(s.slot));
  w.Varint(static_cast<std::uint64_t>(s.streak));
  w.Byte(static_cast<std::uint8_t>((s.hasCenter ? FLAG_HAS_CENTER : 0) | (s.arcLeftTurn ? FLAG_ARC_LEFT : 0) |
                                   (s.ringLeftTurn ? FLAG_RING_LEFT : 0) | (s.prevCircleDirection ? FLAG_PREV_LEFT : 0)));
  // The decoder's table of pointers lists these fields in the same order; change both together.
  for (float f : {s.arcRotation, s.arcEndAngle, s.arcSpeed, s.ringRotation, s.ringSpeed, s.currentArcSpeed,
                  s.currentCircleSpeed, s.prevCircleRotAngleSpeed})
    w.F32(f);
}

void WriteEnd(Writer& w, const Replay& r) {
  w.Varint(r.events.size());
  std::uint64_t lastFrame = 0;
  for (const ReplayEvent& e : r.events) {
    // Stored as the distance from the event before: frames 5, 5, 9 become 5, 0, 4. Events must
    // therefore be in frame order, or the unsigned difference wraps.
    w.Varint(e.frame - lastFrame);
    w.Byte(static_cast<std::uint8_t>(e.input));
    lastFrame = e.frame;
  }
  w.Varint(static_cast<std::uint64_t>(r.score));
  w.U64(r.digest);
}

}  // namespace

void EncodeReplayInto(const Replay& r, std::vector<std::uint8_t>& bytes) {
  // Clearing keeps the vector's capacity, so a buffer used again need not be allocated again.
  bytes.clear();
  Writer w(bytes);
  WriteHeader(w, r);
  w.Varint(r.frameTimes.size());
  FrameTimeWriter times(w);
  for (const float t : r.frameTimes) times.Add(t, 1);
  times.Close();
  WriteEnd(w, r);
}

// Gives the same bytes as the overload above for the same frames. Neighbouring runs of equal time
// are merged by Add and empty ones dropped, so the caller's grouping does not show. The runs are
// summed first because the count stands before the times.
void EncodeReplayInto(const Replay& r, std::span<const FrameTimeRun> frameTimes, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  Writer w(bytes);
  WriteHeader(w, r);
  std::uint64_t frames = 0;
  for (const FrameTimeRun& run : frameTimes) frames += run.frames;
  w.Varint(frames);
  FrameTimeWriter times(w);
  for (const FrameTimeRun& run : frameTimes) times.Add(run.seconds, run.frames);
  times.Close();
  WriteEnd(w, r);
}

DecodedReplay DecodeReplay(std::span<const std::uint8_t> bytes) {
  DecodedReplay out;
  Reader in(bytes);
  for (std::uint8_t b : MAGIC) {
    if (in.Byte("the magic") != b && !in.Failed()) in.Fail("not a replay (no OVRP magic)");
  }
  if (in.Failed()) {
    // Bytes that end inside the magic are reported as no replay, not as a damaged one.
    out.reason = in.reason.starts_with("cut off") ? "not a replay (too short)" : in.reason;
    return out;
  }
  const std::uint8_t format = in.Byte("the format version");
  // A failed read returns 0, so the range checks ask Failed first and judge only values that were
  // really read.
  if (!in.Failed() && format != FORMAT_VERSION)
    in.Fail("replay format " + std::to_string(format) + "; this build reads format " + std::to_string(FORMAT_VERSION));
  const std::uint64_t rules = in.Varint("the rules version");
  if (!in.Failed() && rules != RULES_VERSION)
    in.Fail("a replay of rules version " + std::to_string(rules) + "; this build plays version " +
            std::to_string(RULES_VERSION));

  Replay r;
  r.rulesVersion = static_cast<std::uint32_t>(rules);
  RoundStart& s = r.start;
  s.seed = in.U64("the seed");
  const std::uint8_t kind = in.Byte("the start kind");
  if (!in.Failed() && kind > 1) in.Fail("unknown start kind " + std::to_string(kind));
  s.kind = static_cast<RoundStart::Kind>(kind);
  s.startTime = in.F64("the start time");
  if (!in.Failed() && !(std::isfinite(s.startTime) && s.startTime >= 0.0))
    in.Fail("the start time is not a time of day in the game");
  const std::uint64_t slot = in.Varint("the slot");
  if (!in.Failed() && slot >= static_cast<std::uint64_t>(board::NO_ARCS)) in.Fail("slot " + std::to_string(slot) + " out of 0..9");
  s.slot = static_cast<int>(slot);
  const std::uint64_t streak = in.Varint("the streak");
  if (!in.Failed() && streak > 2) in.Fail("streak " + std::to_string(streak) + " out of 0..2");
  s.streak = static_cast<int>(streak);
  const std::uint8_t flags = in.Byte("the flags");
  if (!in.Failed() && (flags & ~0x0F) != 0) in.Fail("unknown flags " + std::to_string(flags));
  s.hasCenter = (flags & FLAG_HAS_CENTER) != 0;
  s.arcLeftTurn = (flags & FLAG_ARC_LEFT) != 0;
  s.ringLeftTurn = (flags & FLAG_RING_LEFT) != 0;
  s.prevCircleDirection = (flags & FLAG_PREV_LEFT) != 0;
  float* floats[START_FLOATS] = {&s.arcRotation,     &s.arcEndAngle,     &s.arcSpeed,           &s.ringRotation,
                                 &s.ringSpeed,       &s.currentArcSpeed, &s.currentCircleSpeed, &s.prevCircleRotAngleSpeed};
  for (float* f : floats) *f = in.F32("the start state");
  // Rotations as the engine keeps them, an arc no larger than a turn, speeds a board can have.
  auto within = [](float v, float low, float high) { return std::isfinite(v) && v >= low && v <= high; };
  if (!in.Failed() && !(within(s.arcRotation, 0.0f, 360.0f) && s.arcRotation < 360.0f &&
                        within(s.ringRotation, 0.0f, 360.0f) && s.ringRotation < 360.0f))
    in.Fail("a start rotation outside 0..360");
  // A full turn of 360 is a valid arc size, while a rotation must stay below 360, where it would
  // equal 0.
  if (!in.Failed() && !within(s.arcEndAngle, 0.0f, 360.0f)) in.Fail("an arc size outside 0..360");
  for (float speed : {s.arcSpeed, s.ringSpeed, s.currentArcSpeed, s.currentCircleSpeed, s.prevCircleRotAngleSpeed}) {
    if (!in.Failed() && !within(speed, 0.0f, 1000.0f)) in.Fail("a start speed outside 0..1000");
  }

  // Checked before use, because the count steers both the reserve and the loop below.
  const std::uint64_t frames = in.Varint("the frame count");
  if (!in.Failed() && (frames == 0 || frames > MAX_FRAMES))
    in.Fail("frame count " + std::to_string(frames) + " out of 1.." + std::to_string(MAX_FRAMES));
  // Every token gives at least one frame and takes at least one byte, except runs.
  if (!in.Failed()) r.frameTimes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(frames, in.Left() * 64)));
  std::uint32_t previous = 0;
  double total = 0.0;
  bool lastWasRun = false;
  while (!in.Failed() && r.frameTimes.size() < frames) {
    const std::uint64_t token = in.Varint("the frame times");
    if (in.Failed()) break;
    if ((token & 1) != 0) {
      // A run repeats the time before it, so it cannot come first, and it must fit in the frames
      // still due: with 98 of 100 read, a run of 3 fails.
      const std::uint64_t run = token >> 1;
      // One spelling for every sequence: a repeat is always one run, never split.
      if (r.frameTimes.empty() || lastWasRun || run == 0 || run > frames - r.frameTimes.size()) {
        in.Fail("a run of frame times that does not fit at frame " + std::to_string(r.frameTimes.size()));
        break;
      }
      lastWasRun = true;
      const float dt = BitCopy<float>(previous);
      total += static_cast<double>(dt) * static_cast<double>(run);
      r.frameTimes.insert(r.frameTimes.end(), static_cast<std::size_t>(run), dt);
    } else {
      // Token 0 is a change of nothing, which the writer produces only for a first frame time of
      // 0.0.
      if (token == 0 && !r.frameTimes.empty()) {
        in.Fail("a repeated frame time not written as a run at frame " + std::to_string(r.frameTimes.size()));
        break;
      }
      lastWasRun = false;
      // Adds the change to the previous bits. The shifted token has at most 63 bits, so this sum
      // cannot overflow, and a result outside 32 bits is seen by the next check.
      const std::int64_t bits = static_cast<std::int64_t>(previous) + UnZigZag(token >> 1);
      if (bits < 0 || bits > 0xFFFFFFFFll) {
        in.Fail("a frame time that is no number at frame " + std::to_string(r.frameTimes.size()));
        break;
      }
      previous = static_cast<std::uint32_t>(bits);
      const float dt = BitCopy<float>(previous);
      if (!(std::isfinite(dt) && dt >= 0.0f && dt <= MAX_FRAME_SECONDS)) {
        in.Fail("frame " + std::to_string(r.frameTimes.size()) + " lasts " + std::to_string(dt) +
                " s, outside 0..1");
        break;
      }
      total += dt;
      r.frameTimes.push_back(dt);
    }
    // Tested after each token, so long frames are stopped here even when their count is allowed.
    if (total > MAX_ROUND_SECONDS) in.Fail("the round lasts longer than 6 hours");
  }

  const std::uint64_t events = in.Varint("the event count");
  if (!in.Failed() && events > frames * 3) in.Fail("more events (" + std::to_string(events) + ") than a round can have");
  // An event takes at least two bytes, distance and kind, so 10 events cannot fit in 19 bytes.
  if (!in.Failed() && events > in.Left() / 2) in.Fail("cut off in the events");
  std::uint64_t frame = 0;
  for (std::uint64_t i = 0; i < events && !in.Failed(); ++i) {
    const std::uint64_t delta = in.Varint("an event's frame");
    const std::uint8_t eventKind = in.Byte("an event's kind");
    if (in.Failed()) break;
    // Compared with what is left, because frame + delta could wrap. With 10 frames and frame at 7,
    // a delta of 2 reaches the last frame, 9, and 3 fails. A delta of 0 puts another event in the
    // same frame.
    if (delta >= frames - frame) {
      in.Fail("event " + std::to_string(i) + " lies past the last frame");
      break;
    }
    if (eventKind < 1 || eventKind > 3) {
      in.Fail("event " + std::to_string(i) + " has unknown kind " + std::to_string(eventKind));
      break;
    }
    frame += delta;
    r.events.push_back({frame, static_cast<RoundInput>(eventKind)});
  }
  const std::uint64_t score = in.Varint("the score");
  if (!in.Failed() && score > 0x7FFFFFFF) in.Fail("score " + std::to_string(score) + " out of range");
  r.score = static_cast<std::int64_t>(score);
  r.digest = in.U64("the digest");
  // The digest must be the last thing in the bytes. It is handed on as read, not compared with
  // anything here.
  if (!in.Failed() && in.Left() != 0)
    in.Fail(std::to_string(in.Left()) + " bytes past the end, from byte " + std::to_string(in.At()));
  if (in.Failed()) {
    out.reason = in.reason;
    return out;
  }
  // Filled in only after every check has passed; a failure returns a reason without the replay.
  out.replay = std::move(r);
  return out;
}

std::string DigestHex(std::uint64_t digest) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::string text(16, '0');
  // Fills from the right, four bits at a time, so leading zeros stay: 0x2a gives fourteen zeros
  // and then "2a".
  for (int i = 15; i >= 0; --i) {
    text[static_cast<std::size_t>(i)] = HEX[digest & 0xF];
    digest >>= 4;
  }
  return text;
}

}  // namespace ovl::replay
