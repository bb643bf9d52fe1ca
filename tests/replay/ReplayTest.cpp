// Replays: the file's exact bytes, the strict reader's refusals, the recorder's two files, and
// re-simulation giving back a round's outcome (or saying that it does not).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include "app/Autoplayer.h"
#include "engine/Files.h"
#include "replay/Replay.h"
#include "replay/ReplayRecorder.h"
#include "app/ReplayVerifier.h"
#include "tests/support/GameFixture.h"

namespace ovl::test {
namespace {

using replay::DecodeReplay;
using replay::EncodeReplay;
using replay::Replay;

// A small replay whose bytes are worked out by hand below.
Replay Small() {
  Replay r;
  r.start.kind = RoundStart::Kind::Restart;
  r.start.seed = 0x0102030405060708ull;
  r.start.slot = 3;
  r.start.streak = 1;
  r.start.hasCenter = true;
  // 80 is 0x42A00000 as a float, stored low byte first: 00 00 A0 42.
  r.start.arcEndAngle = 80.0f;
  // Three equal times and a different one, so the bytes contain a first time, a run and a change
  // of time.
  r.frameTimes = {1.0f / 60.0f, 1.0f / 60.0f, 1.0f / 60.0f, 0.02f};
  // Frames count from 0, so the second event sits on the last of the four frames. Events are
  // written as the gap from the one before: 1, then 3 - 1 = 2.
  r.events = {{1, RoundInput::Tap}, {3, RoundInput::ContinueDeclined}};
  r.score = 2;
  r.digest = 0x1122334455667788ull;
  return r;
}

// The refusal cases below edit these 83 bytes by position: the start kind is byte 14, the slot 23,
// the frame count 58, the last frame's time 65 to 68. A change to the layout must move those
// positions with it. In a frame token the lowest bit tells a run (1) from a time (0), so two more
// equal frames are (2 << 1) | 1 = 5.
const std::vector<std::uint8_t> SMALL_BYTES = {
    'O', 'V', 'R', 'P', 1, 1,                      // magic, format 1, rules 1
    0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,  // seed
    1,                                              // a restart
    0, 0, 0, 0, 0, 0, 0, 0,                         // start time 0
    3, 1, 1,                                        // slot 3, streak 1, hasCenter
    0, 0, 0, 0, 0x00, 0x00, 0xA0, 0x42,             // arc rotation 0, size 80
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,             // six more start floats, all 0
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    4,                                              // four frames:
    0xA4, 0xC4, 0x88, 0x91, 0x0F,                   // 1/60 (0x3C888889, zigzag 2x, token 2x)
    0x05,                                           // a run of two more
    0x84, 0xF4, 0xB4, 0x03,                         // 0.02 (0x3CA3D70A, 1789569 more)
    2, 1, 1, 2, 3,                                  // tap at 1, declined at 1 + 2
    2,                                              // score
    0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11,  // digest
};

TEST(ReplayFormatTest, ASmallReplayIsWrittenByteForByteAsDocumented) {
  EXPECT_EQ(EncodeReplay(Small()), SMALL_BYTES);
}

// A recorder keeps its frame times as runs of one time; written, they are the same bytes as the
// frames one by one, however the runs are cut (a run split in two, an empty run, the storage of
// an earlier, longer replay still in the buffer).
TEST(ReplayFormatTest, FrameTimesGivenAsRunsAreWrittenAsTheFramesThemselves) {
  Replay header = Small();
  header.frameTimes = {0.5f};  // not read when the runs are given
  const float tick = 1.0f / 60.0f;
  // Each cut adds up to three frames of 1/60 and one of 0.02. In the third, the empty run of 0.02
  // must not count as a change of time, or the single frame after it would no longer join the two
  // before it.
  const std::vector<std::vector<replay::FrameTimeRun>> cuts = {
      {{tick, 3}, {0.02f, 1}},
      {{tick, 1}, {tick, 2}, {0.02f, 1}},
      {{tick, 2}, {0.02f, 0}, {tick, 1}, {0.02f, 1}},
  };
  // Starts longer than the result and filled with other bytes. The comparison includes the size,
  // so the writer must cut the buffer down to 83 bytes as well as overwrite its start. The same
  // buffer serves each pass and the long round below.
  std::vector<std::uint8_t> bytes(4096, 0xEE);
  for (const auto& runs : cuts) {
    replay::EncodeReplayInto(header, runs, bytes);
    EXPECT_EQ(bytes, SMALL_BYTES) << runs.size() << " runs";
  }
  // Ten hours of a fixed step: one run, and the frame count with a run of all but the first.
  const std::vector<replay::FrameTimeRun> tenHours = {{tick, 2160000}};
  // Ten hours is more than the reader accepts, so the check looks for the expected bytes in the
  // buffer and does not decode it. The count is 36,000 seconds times 60.
  replay::EncodeReplayInto(header, tenHours, bytes);
  // 2,160,000 frames: the count as a varint (0x80 0xEB 0x83 0x01), then 1/60, then a run of
  // 2,159,999 ((2159999 << 1) | 1 = 4319999: 0xFF 0xD5 0x87 0x02).
  const std::vector<std::uint8_t> frames = {0x80, 0xEB, 0x83, 0x01, 0xA4, 0xC4, 0x88, 0x91, 0x0F, 0xFF, 0xD5, 0x87, 0x02};
  EXPECT_TRUE(std::search(bytes.begin(), bytes.end(), frames.begin(), frames.end()) != bytes.end());
}

TEST(ReplayFormatTest, WhatIsWrittenReadsBackTheSame) {
  // Reads the bytes worked out by hand, not the writer's output, so a mistake shared by writer and
  // reader could not cancel itself out.
  const auto decoded = DecodeReplay(SMALL_BYTES);
  ASSERT_TRUE(decoded.replay) << decoded.reason;
  const Replay& r = *decoded.replay;
  EXPECT_EQ(r.start.seed, 0x0102030405060708ull);
  EXPECT_EQ(r.start.kind, RoundStart::Kind::Restart);
  EXPECT_EQ(r.start.slot, 3);
  EXPECT_EQ(r.start.streak, 1);
  EXPECT_TRUE(r.start.hasCenter);
  EXPECT_FALSE(r.start.arcLeftTurn);
  EXPECT_EQ(r.start.arcEndAngle, 80.0f);
  ASSERT_EQ(r.frameTimes.size(), 4u);
  // Compared as bits: a time that is merely close would not do for an exact re-simulation. Frame 2
  // comes out of the run, frame 3 from adding 1789569 to the bits of the time before it.
  EXPECT_EQ(replay::BitCopy<std::uint32_t>(r.frameTimes[2]), 0x3C888889u);
  EXPECT_EQ(replay::BitCopy<std::uint32_t>(r.frameTimes[3]), 0x3CA3D70Au);
  ASSERT_EQ(r.events.size(), 2u);
  // The stored gap of 2 is added to the first event's frame, 1.
  EXPECT_EQ(r.events[1].frame, 3u);
  EXPECT_EQ(r.events[1].input, RoundInput::ContinueDeclined);
  EXPECT_EQ(r.score, 2);
  EXPECT_EQ(replay::DigestHex(r.digest), "1122334455667788");
}

TEST(ReplayFormatTest, EveryShorterPrefixIsRefused) {
  // From no bytes at all up to one byte short. No cut may happen to form a complete shorter
  // replay, and each refusal must give a reason.
  for (std::size_t n = 0; n < SMALL_BYTES.size(); ++n) {
    const auto decoded = DecodeReplay(std::span(SMALL_BYTES).first(n));
    EXPECT_FALSE(decoded.replay) << n << " bytes";
    EXPECT_FALSE(decoded.reason.empty()) << n << " bytes";
  }
}

// One way to spoil an intact replay. The damage edits a copy in place and may change its length;
// the reason is matched as a part of the message, so the rest of the wording is free to change.
struct Refusal {
  const char* name;
  std::function<void(std::vector<std::uint8_t>&)> damage;
  const char* reason;  // a piece of the one line
};

class ReplayRefusalTest : public ::testing::TestWithParam<Refusal> {};

TEST_P(ReplayRefusalTest, TheReaderSaysWhyInOneLine) {
  // A fresh copy for each case, so no damage carries over to the next.
  std::vector<std::uint8_t> bytes = SMALL_BYTES;
  GetParam().damage(bytes);
  const auto decoded = DecodeReplay(bytes);
  EXPECT_FALSE(decoded.replay);
  EXPECT_NE(decoded.reason.find(GetParam().reason), std::string::npos) << decoded.reason;
  // The command prints the reason after the file name as a single line of output.
  EXPECT_EQ(decoded.reason.find('\n'), std::string::npos);
}

void SetFrame3(std::vector<std::uint8_t>& b, std::uint32_t bits) {
  // Replaces the last frame's token (bytes 65..68) with the one for `bits`.
  const std::int64_t delta = static_cast<std::int64_t>(bits) - 0x3C888889;
  // The first shift and the exclusive-or fold the sign into the lowest bit: +1 becomes 2 and -1
  // becomes 1. The last shift leaves the lowest bit 0, which marks a time and not a run.
  // Sixty-four bits are needed: for 0xBC888889 the difference is 0x80000000 and the token
  // 0x200000000.
  std::uint64_t token = ((static_cast<std::uint64_t>(delta) << 1) ^ static_cast<std::uint64_t>(delta >> 63)) << 1;
  std::vector<std::uint8_t> v;
  // Seven bits to a byte, lowest first, with the high bit set on each byte but the last. The cast
  // drops what lies above the low eight bits.
  while (token >= 0x80) {
    v.push_back(static_cast<std::uint8_t>(token | 0x80));
    token >>= 7;
  }
  v.push_back(static_cast<std::uint8_t>(token));
  // Taken out and put in, not overwritten, because the new token may have another length: the one
  // for 0xBC888889 needs five bytes where four stood. The events and the digest move along behind
  // it.
  b.erase(b.begin() + 65, b.begin() + 69);
  b.insert(b.begin() + 65, v.begin(), v.end());
}

// Each case spoils one thing and leaves the rest intact, so that its own check is the one that
// answers. The two event cases count from the end: of 83 bytes, 83 - 11 = 72 is the second event's
// gap and 73 its kind. A gap of 3 puts that event on frame 1 + 3 = 4, while the four frames end at
// 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplayRefusalTest,
    ::testing::Values(
        Refusal{"NoMagic", [](auto& b) { b[3] = 'Q'; }, "not a replay"},
        Refusal{"AnotherFormat", [](auto& b) { b[4] = 2; }, "replay format 2"},
        Refusal{"AnotherRulesVersion", [](auto& b) { b[5] = 9; }, "rules version 9; this build plays version 1"},
        Refusal{"AByteTooMany", [](auto& b) { b.push_back(0); }, "1 bytes past the end"},
        Refusal{"UnknownStartKind", [](auto& b) { b[14] = 2; }, "unknown start kind 2"},
        Refusal{"SlotPastNine", [](auto& b) { b[23] = 10; }, "slot 10"},
        Refusal{"NoFrames", [](auto& b) { b[58] = 0; }, "frame count 0"},
        Refusal{"ANegativeFrameTime", [](auto& b) { SetFrame3(b, 0xBC888889u); }, "outside 0..1"},
        Refusal{"ALongerFrameThanOneSecond", [](auto& b) { SetFrame3(b, replay::BitCopy<std::uint32_t>(1.5f)); },
                "outside 0..1"},
        Refusal{"ANaNFrameTime", [](auto& b) { SetFrame3(b, 0x7FC00000u); }, "outside 0..1"},
        Refusal{"AnEventPastTheLastFrame", [](auto& b) { b[b.size() - 11] = 3; }, "past the last frame"},
        Refusal{"AnUnknownEvent", [](auto& b) { b[b.size() - 10] = 7; }, "unknown kind 7"},
        Refusal{"ANumberSpelledLonger", [](auto& b) {
                  // 0x83 0x00 also means 3, in two bytes where one is enough. Each number has one
                  // accepted spelling, so the same replay cannot be written as two different
                  // files.
                  b[23] = 0x83;
                  b.insert(b.begin() + 24, 0x00);
                }, "bad number"}),
    [](const ::testing::TestParamInfo<Refusal>& p) { return std::string(p.param.name); });

TEST(ReplayFormatTest, ARoundLongerThanSixHoursIsRefused) {
  Replay r = Small();
  // 21,601 frames of one second, each allowed by itself; it is their sum that passes the limit by
  // a second.
  r.frameTimes.assign(6 * 3600 + 1, 1.0f);
  r.events.clear();
  const auto decoded = DecodeReplay(EncodeReplay(r));
  EXPECT_FALSE(decoded.replay);
  EXPECT_NE(decoded.reason.find("longer than"), std::string::npos) << decoded.reason;
  // One frame fewer makes 21,600 seconds, and the limit itself is still accepted.
  r.frameTimes.pop_back();
  EXPECT_TRUE(DecodeReplay(EncodeReplay(r)).replay) << "six hours exactly is a round";
}

// ---------------------------------------------------------------------------------------------
// Re-simulation

std::vector<std::uint8_t> Golden(const std::string& name) {
  // A file that is missing gives an empty vector and no error. The tests notice it by asserting
  // that the bytes are not empty or that they decode, since the reader refuses zero bytes.
  std::ifstream in(std::string(OVALITH_GOLDEN_DIR) + "/" + name + ".replay", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ReplayVerifierTest, AGoldenRoundReSimulatesToItsClaimAgainAndAgain) {
  const std::vector<std::uint8_t> bytes = Golden("cuts-miss-continue");
  ASSERT_FALSE(bytes.empty());
  // The second pass must not depend on anything the first left behind. The fixed score, frame
  // count and digest also catch a change in the game's rules that alters how this round comes out.
  for (int i = 0; i < 2; ++i) {
    const replay::Verification v = replay::VerifyReplay(bytes);
    EXPECT_TRUE(v.valid) << v.reason;
    EXPECT_TRUE(v.ended);
    EXPECT_TRUE(v.matches) << v.reason;
    EXPECT_EQ(v.simulated.score, 6);
    EXPECT_EQ(v.simulated.frames, 842u);
    EXPECT_EQ(v.simulated.digest, "f0aea79840540529");
  }
}

TEST(ReplayVerifierTest, AClaimRaisedByOnePointDoesNotMatch) {
  auto decoded = DecodeReplay(Golden("declined-continue"));
  ASSERT_TRUE(decoded.replay) << decoded.reason;
  // The score is raised through the decoded form and encoded again, so the file stays well formed:
  // the claim is what is wrong.
  decoded.replay->score += 1;
  const replay::Verification v = replay::VerifyReplay(EncodeReplay(*decoded.replay));
  // Valid says that the replay could be read and played, matches that the outcome found equals the
  // one claimed. A false claim of 4 against 3 is therefore valid without matching.
  EXPECT_TRUE(v.valid);
  EXPECT_FALSE(v.matches);
  EXPECT_EQ(v.claimed.score, 4);
  EXPECT_EQ(v.simulated.score, 3);
  EXPECT_NE(v.reason.find("claims 4"), std::string::npos) << v.reason;
}

TEST(ReplayVerifierTest, ARoundCutShortEndsNowhere) {
  auto decoded = DecodeReplay(Golden("back-declines"));
  ASSERT_TRUE(decoded.replay);
  // The golden round ends on its last frame, so taking away that one frame is enough to leave it
  // unfinished.
  decoded.replay->frameTimes.resize(decoded.replay->frameTimes.size() - 1);
  // Must follow the resize, because it compares with the new frame count. An input on the removed
  // frame would otherwise lie past the last frame, which the format does not allow.
  std::erase_if(decoded.replay->events, [&](const replay::ReplayEvent& e) { return e.frame >= decoded.replay->frameTimes.size(); });
  const replay::Verification v = replay::VerifyDecodedReplay(*decoded.replay);
  EXPECT_TRUE(v.valid);
  EXPECT_FALSE(v.ended);
  EXPECT_FALSE(v.matches);
  EXPECT_NE(v.reason.find("did not end"), std::string::npos) << v.reason;
}

TEST(ReplayVerifierTest, ReSimulatingAsAHeadlessRunGivesTheSameOutcome) {
  const auto decoded = DecodeReplay(Golden("restart"));
  ASSERT_TRUE(decoded.replay);
  // Both calls get the same decoded replay and differ in the flag alone. The first is checked
  // against the claim, and comparing the whole simulated outcome carries that result over to the
  // second.
  const replay::Verification rules = replay::VerifyDecodedReplay(*decoded.replay, true);
  const replay::Verification full = replay::VerifyDecodedReplay(*decoded.replay, false);
  EXPECT_TRUE(rules.matches) << rules.reason;
  EXPECT_EQ(rules.simulated, full.simulated);
}

// The program's exit statuses: 0 matches, 5 does not, 2 no replay.
int VerifyStatus(const std::filesystem::path& file, std::string* out = nullptr, const std::string& how = "--verify") {
  // The file goes right after `how`, so `how` must end with the option that takes it. The error
  // stream is joined to the output so that messages can be checked too, and the quotes keep a path
  // with spaces in one piece.
  const CommandRun run = RunCommand(std::string("'") + OVALITH_BINARY + "' " + how + " '" + file.string() + "' 2>&1");
  if (out != nullptr) *out = run.output;
  return run.status;
}

TEST(ReplayVerifyCommandTest, ExitsZeroFiveOrTwo) {
  TempDir dir;
  std::string out;
  EXPECT_EQ(VerifyStatus(std::string(OVALITH_GOLDEN_DIR) + "/restart.replay", &out), 0);
  // The whole line is compared, so the order of the keys and the closing newline are part of what
  // a script may rely on. The seed is read from the golden file instead of being written out here.
  EXPECT_EQ(out, "{\"claimed\":{\"digest\":\"f5bfd71065d35480\",\"frames\":639,\"score\":3},\"digest\":\"f5bfd71065d35480\","
                 "\"frames\":639,\"matches\":true,\"score\":3,\"seed\":" +
                     std::to_string(DecodeReplay(Golden("restart")).replay->start.seed) + "}\n");

  auto raised = DecodeReplay(Golden("restart"));
  raised.replay->score += 1;
  ASSERT_TRUE(WriteFileAtomic(dir.Path() / "raised.replay", EncodeReplay(*raised.replay)));
  EXPECT_EQ(VerifyStatus(dir.Path() / "raised.replay", &out), 5) << out;
  EXPECT_NE(out.find("\"matches\":false"), std::string::npos) << out;

  ASSERT_TRUE(WriteFileAtomic(dir.Path() / "not.replay", std::string("OVRX not a replay")));
  EXPECT_EQ(VerifyStatus(dir.Path() / "not.replay", &out), 2);
  EXPECT_EQ(out, "ovalith: --verify " + (dir.Path() / "not.replay").string() + ": not a replay (no OVRP magic)\n");
  // A file that cannot be read ends with the same status as one that is no replay.
  EXPECT_EQ(VerifyStatus(dir.Path() / "missing.replay", &out), 2);
}

TEST(ReplayWatchTest, APlaybackEndsWithTheOutcomeAndExitsAsVerifyDoes) {
  TempDir dir;
  const std::string golden = std::string(OVALITH_GOLDEN_DIR) + "/declined-continue.replay";
  const std::filesystem::path dump = dir.Path() / "end.json";
  std::string out;
  // Played to its end and the outcome shown for three seconds more; the seed given is ignored.
  EXPECT_EQ(VerifyStatus(golden, &out, "--headless --seed 9 --dump-state '" + dump.string() + "' --replay"), 0) << out;
  EXPECT_NE(out.find("--seed and --fixed-dt are ignored"), std::string::npos) << out;
  EXPECT_NE(out.find("\"score\":3,"), std::string::npos) << out;
  const auto state = nlohmann::json::parse(ReadRegularFile(dump).ValueOr({}));
  EXPECT_EQ(state["score"]["CurrentScore"], 3);
  EXPECT_TRUE(state["screens"]["gameOver"].get<bool>());
  // 348 frames of the round and 180 more, which is three seconds at 60 frames a second.
  EXPECT_GE(state["frame"].get<int>(), 348 + 180);
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "best.replay")) << "watching saves nothing";

  // --frames still bounds it; the status is the whole replay's.
  EXPECT_EQ(VerifyStatus(golden, &out, "--headless --frames 40 --dump-state '" + dump.string() + "' --replay"), 0) << out;
  // Frames are numbered from 0, so the last of 40 is 39.
  EXPECT_EQ(nlohmann::json::parse(ReadRegularFile(dump).ValueOr({}))["frame"], 39);

  auto raised = DecodeReplay(Golden("declined-continue"));
  raised.replay->score += 1;
  ASSERT_TRUE(WriteFileAtomic(dir.Path() / "raised.replay", EncodeReplay(*raised.replay)));
  EXPECT_EQ(VerifyStatus(dir.Path() / "raised.replay", &out, "--headless --replay"), 5) << out;
  const std::vector<std::uint8_t> whole = Golden("restart");
  // Thirty bytes end inside the round's start values, before the first frame time.
  ASSERT_TRUE(WriteFileAtomic(dir.Path() / "cut.replay", std::span(whole).first(30)));
  EXPECT_EQ(VerifyStatus(dir.Path() / "cut.replay", &out, "--headless --replay"), 2) << out;
  EXPECT_NE(out.find("--replay"), std::string::npos) << out;
}

// ---------------------------------------------------------------------------------------------
// Recording

class ReplayRecorderTest : public GameFixture {
 protected:
  // Here Data() is the folder that the recorder writes to; it hides the fixture's function of the
  // same name, which gives the game's data.
  std::filesystem::path Data() const { return engine->app.persistentDataPath; }
  // The number of clean drops is also the round's score, which the tests below count on.
  void PlayRound(int clean) { GameFixture::PlayRound(clean, 5); }
};

TEST_F(ReplayRecorderTest, EveryRoundIsKeptAsLastAndTheBestOnlyWhenBeaten) {
  Launch();
  // Made before the round starts, so that it sees the round from its beginning.
  replay::ReplayRecorder recorder(C(), Data());
  StartRound();
  PlayRound(3);
  ASSERT_TRUE(std::filesystem::exists(Data() / "last.replay"));
  // If the file is missing, ValueOr gives no bytes, and the decoder answers with a reason instead
  // of the test stopping on an error.
  const auto first = DecodeReplay(ReadRegularFile(Data() / "best.replay").ValueOr({}));
  ASSERT_TRUE(first.replay) << first.reason;
  EXPECT_EQ(first.replay->score, 3);
  EXPECT_EQ(first.replay->start.kind, RoundStart::Kind::Play);
  const replay::Verification v = replay::VerifyReplay(ReadRegularFile(Data() / "last.replay").ValueOr({}));
  EXPECT_TRUE(v.matches) << v.reason;

  // A worse round replaces the last one only.
  Frames(60);
  Press("restartButton");
  Frames(40);
  PlayRound(1);
  const auto last = DecodeReplay(ReadRegularFile(Data() / "last.replay").ValueOr({}));
  ASSERT_TRUE(last.replay);
  EXPECT_EQ(last.replay->score, 1);
  // This round began from the restart button, so its start values differ in kind from those of the
  // first.
  EXPECT_EQ(last.replay->start.kind, RoundStart::Kind::Restart);
  EXPECT_EQ(DecodeReplay(ReadRegularFile(Data() / "best.replay").ValueOr({})).replay->score, 3);
  // Verifying the second round as well shows that nothing of the first was left in the recorder.
  const replay::Verification again = replay::VerifyReplay(ReadRegularFile(Data() / "last.replay").ValueOr({}));
  EXPECT_TRUE(again.matches) << again.reason;
}

TEST_F(ReplayRecorderTest, ARoundLongerThanAReplayMayBeIsNotKept) {
  Launch();
  replay::ReplayRecorder recorder(C(), Data());
  StartRound();
  PlayRound(2);
  const std::vector<std::uint8_t> before = ReadRegularFile(Data() / "last.replay").ValueOr({});
  ASSERT_FALSE(before.empty());
  Frames(60);
  Press("restartButton");
  Frames(40);
  // Six hours and a minute of one round, in frames of a second each (the longest a frame may
  // be), then a clean drop and a miss.
  for (int second = 0; second < 6 * 3600 + 60; ++second) StepFrame(*engine, {}, 1.0f, {});
  PlayRound(1);
  EXPECT_EQ(ReadRegularFile(Data() / "last.replay").ValueOr({}), before) << "the last file is the round before";
  // The round that was dropped is not offered from memory either.
  EXPECT_TRUE(recorder.LastRoundBytes().empty());
  EXPECT_EQ(DecodeReplay(ReadRegularFile(Data() / "best.replay").ValueOr({})).replay->score, 2);

  // The next round is recorded again.
  Frames(60);
  Press("restartButton");
  Frames(40);
  PlayRound(1);
  // Running over the limit must end with the round that did it; if the recorder stayed in that
  // state, this file would still be the old one.
  const auto next = DecodeReplay(ReadRegularFile(Data() / "last.replay").ValueOr({}));
  ASSERT_TRUE(next.replay) << next.reason;
  EXPECT_EQ(next.replay->score, 1);
}

TEST_F(ReplayRecorderTest, ADamagedBestReplayIsKeptAsideAndNeverWrittenOver) {
  Launch();
  std::filesystem::create_directories(Data());
  // A right magic and format 1, but rules version 7 where this build plays version 1, so the
  // reader refuses it.
  ASSERT_TRUE(WriteFileAtomic(Data() / "best.replay", std::string("OVRP\x01\x07 from another build")));
  replay::ReplayRecorder recorder(C(), Data());
  // Set aside as soon as the recorder is made, before a round could replace it. The size is that
  // of the text above: 4 + 2 + 19 bytes.
  EXPECT_EQ(ReadRegularFile(Data() / "best.replay.old").ValueOr({}).size(), 25u);
  StartRound();
  PlayRound(1);
  // With the unreadable file out of the way there is no score to beat, so a round of 1 becomes the
  // best.
  EXPECT_EQ(DecodeReplay(ReadRegularFile(Data() / "best.replay").ValueOr({})).replay->score, 1);
}

}  // namespace
}  // namespace ovl::test
