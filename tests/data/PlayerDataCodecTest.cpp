/*
 * Checks the save codec in both directions: encoder output is compared with a hand-written byte
 * string, and the decoder is given that string, cuts of it and altered variants. A variant starts
 * as a default Stream, has a field changed, is turned into bytes by Build and goes through Decode,
 * which folds the library's answer into a Decoded that the expectations read. The altered cases
 * rest on the default Stream matching the hand-written bytes, which the first test proves. Base64
 * encoding is tested separately at the end, against fixed text pairs.
 */
#include "data/PlayerDataCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace ovl;

namespace {

// The decoder's answer as the checks below read it: the outcome, the record (default values
// unless it was read) and the reason (empty when it was).
enum class Outcome { Ok, NotPlayerData, Truncated };
struct Decoded {
  Outcome status;
  PlayerData data;
  std::string reason;
};
Decoded Decode(std::span<const std::uint8_t> bytes) {
  const auto read = DecodePlayerData(bytes);
  if (read) return {Outcome::Ok, *read, {}};
  // Every error status other than Truncated is folded into NotPlayerData, so a status added to the
  // codec would show up here as NotPlayerData until this line tells it apart.
  const Outcome why =
      read.Error().status == PlayerDataDecodeStatus::Truncated ? Outcome::Truncated : Outcome::NotPlayerData;
  // A failed read carries no record, so a default one is filled in here. The reason is held as a
  // std::string of its own, which lets callers pass a temporary buffer.
  return {why, PlayerData{}, read.Error().reason};
}

using Bytes = std::vector<std::uint8_t>;

// The size is passed in because the data holds zero bytes. The save bytes even begin with one, so
// a search for the terminator would give length 0.
Bytes FromLiteral(const char* text, std::size_t size) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(text);
  return Bytes(data, data + size);
}

// info.dat for topScore 5, written out by hand byte for byte.
constexpr char SCORE_FIVE[] =
    // header: type 0, root id 1, header id -1, version 1.0
    "\x00" "\x01\x00\x00\x00" "\xFF\xFF\xFF\xFF" "\x01\x00\x00\x00" "\x00\x00\x00\x00"
    // library: type 12, id 2, name (62 bytes)
    "\x0C" "\x02\x00\x00\x00"
    "\x3E" "Ovalith, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null"
    // class: type 5, object id 1, name, 2 members, member names
    "\x05" "\x01\x00\x00\x00" "\x0A" "PlayerData" "\x02\x00\x00\x00"
    "\x0C" "seenTutorial" "\x08" "topScore"
    // both primitive; Boolean and Int32; library id 2
    "\x00\x00" "\x01\x08" "\x02\x00\x00\x00"
    // values: seenTutorial false, topScore 5
    "\x00" "\x05\x00\x00\x00"
    // message end
    "\x0B";

// The literal's array ends with a terminating zero that is not part of the save, so 142 array
// bytes give 141 save bytes.
Bytes ScoreFive() { return FromLiteral(SCORE_FIVE, sizeof SCORE_FIVE - 1); }

// Writes the low byte first: 256 becomes 00 01 00 00 and -1 becomes FF FF FF FF. Going through the
// unsigned type keeps the bit pattern of negative values while shifting.
void AppendInt32(Bytes& out, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(bits >> shift));
}

// A given prefix replaces the computed length and is not compared with the text, so a case can
// write a length that lies. An empty prefix means the length is computed.
void AppendString(Bytes& out, const std::string& text, const Bytes& prefix = {}) {
  if (prefix.empty()) {
    // Seven bits a byte, low group first; the top bit says another byte follows.
    std::size_t length = text.size();
    // For 200 this writes C8 and leaves 1, which is then written as 01. For 16384 it writes 80
    // twice before the final 01. The cast drops the bits above the low byte; they follow in later
    // rounds.
    for (; length >= 0x80; length >>= 7) out.push_back(static_cast<std::uint8_t>(length | 0x80));
    out.push_back(static_cast<std::uint8_t>(length));
  } else {
    out.insert(out.end(), prefix.begin(), prefix.end());
  }
  out.insert(out.end(), text.begin(), text.end());
}

// The save layout with every field open to change, so each bad case says what it breaks.
struct Stream {
  std::uint8_t headerType = 0;
  // Has to name the class object, so it goes with objectId: changing either one alone is expected
  // to be rejected.
  std::int32_t rootId = 1;
  std::int32_t headerId = -1;
  std::int32_t majorVersion = 1;
  std::int32_t minorVersion = 0;
  std::uint8_t libraryType = 12;
  // Written a second time as classLibraryId. Agreement between the two is not enough: a case below
  // sets both to 3 and still expects rejection.
  std::int32_t libraryId = 2;
  std::string libraryName = "Ovalith, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
  std::uint8_t classType = 5;
  std::int32_t objectId = 1;
  std::string className = "PlayerData";
  Bytes classNamePrefix;  // empty: the plain one-byte length
  // Written as it stands, not taken from memberNames, so the count can disagree with the names
  // that follow.
  std::int32_t memberCount = 2;
  std::vector<std::string> memberNames{"seenTutorial", "topScore"};
  // One entry per member, in the order of memberNames, here and in primitiveTypes: index 0 belongs
  // to seenTutorial and index 1 to topScore.
  Bytes binaryTypes{0, 0};
  Bytes primitiveTypes{1, 8};
  std::int32_t classLibraryId = 2;
  // A raw byte instead of a bool, so that values such as 2 and 255 can be written.
  std::uint8_t seenTutorial = 0;
  std::int32_t topScore = 5;
  // A list, so that the end can be missing, be another record's byte or have bytes after it.
  Bytes end{11};

  // Writes the fields in stream order without checking that they fit together. The order must stay
  // that of SCORE_FIVE, or the default stream stops being a valid save.
  Bytes Build() const {
    Bytes out{headerType};
    AppendInt32(out, rootId);
    AppendInt32(out, headerId);
    AppendInt32(out, majorVersion);
    AppendInt32(out, minorVersion);
    out.push_back(libraryType);
    AppendInt32(out, libraryId);
    AppendString(out, libraryName);
    out.push_back(classType);
    AppendInt32(out, objectId);
    AppendString(out, className, classNamePrefix);
    AppendInt32(out, memberCount);
    for (const std::string& name : memberNames) AppendString(out, name);
    out.insert(out.end(), binaryTypes.begin(), binaryTypes.end());
    out.insert(out.end(), primitiveTypes.begin(), primitiveTypes.end());
    AppendInt32(out, classLibraryId);
    out.push_back(seenTutorial);
    AppendInt32(out, topScore);
    out.insert(out.end(), end.begin(), end.end());
    return out;
  }
};

PlayerData WithScore(int score, bool seenTutorial = false) {
  PlayerData data;
  data.SetTopScore(score);
  data.seenTutorial = seenTutorial;
  return data;
}

TEST(PlayerDataCodecTest, EncodesTheExactSaveBytes) {
  // Comparing with fixed bytes catches a layout mistake that encoder and decoder share, which a
  // round trip would let through.
  EXPECT_EQ(EncodePlayerData(WithScore(5)), ScoreFive());
  // The case builder below starts from the same bytes, so its variations are one change away.
  EXPECT_EQ(Stream{}.Build(), ScoreFive());
}

TEST(PlayerDataCodecTest, DecodesTheHandWrittenBytes) {
  const Decoded result = Decode(ScoreFive());
  ASSERT_EQ(result.status, Outcome::Ok) << result.reason;
  EXPECT_EQ(result.data, WithScore(5));
  EXPECT_TRUE(result.reason.empty());
}

TEST(PlayerDataCodecTest, RoundTripsScoresAcrossTheInt32Range) {
  // The values cover both signs, the step from one significant byte to two (255 and 256) and the
  // two ends of the range. The flag is set on two of them, so both of its states are exercised.
  const PlayerData records[] = {
      WithScore(0),
      WithScore(1, true),
      WithScore(-1),
      WithScore(255),
      WithScore(256),
      WithScore(123456789),
      WithScore(std::numeric_limits<std::int32_t>::min()),
      WithScore(std::numeric_limits<std::int32_t>::max(), true),
  };
  for (const PlayerData& record : records) {
    SCOPED_TRACE(record.TopScore());
    const Bytes bytes = EncodePlayerData(record);
    // The score takes four bytes whatever its value, so the file stays at 141 bytes.
    EXPECT_EQ(bytes.size(), ScoreFive().size());
    const Decoded result = Decode(bytes);
    // A fatal check leaves the whole test, so records after the first unreadable one are not
    // tried.
    ASSERT_EQ(result.status, Outcome::Ok) << result.reason;
    EXPECT_EQ(result.data, record);
  }
}

TEST(PlayerDataCodecTest, EveryCutOfAValidSaveIsTruncated) {
  const Bytes whole = EncodePlayerData(WithScore(987654));
  // Starts at 1 because empty input has a different outcome, tested next. The longest cut, 140 of
  // 141 bytes, lacks just the message end.
  for (std::size_t length = 1; length < whole.size(); ++length) {
    SCOPED_TRACE(length);
    const Decoded result = Decode(std::span(whole).first(length));
    EXPECT_EQ(result.status, Outcome::Truncated) << result.reason;
    EXPECT_FALSE(result.reason.empty());
    EXPECT_EQ(result.data, PlayerData{});
  }
}

TEST(PlayerDataCodecTest, EmptyInputIsNotPlayerDataRatherThanTruncated) {
  const Decoded result = Decode({});
  EXPECT_EQ(result.status, Outcome::NotPlayerData);
  EXPECT_FALSE(result.reason.empty());
}

struct BadCase {
  const char* name;
  // Receives a fresh default Stream and alters it in place before the bytes are built.
  std::function<void(Stream&)> change;
  Outcome expected;
};

TEST(PlayerDataCodecTest, ClassifiesDamagedAndForeignStreams) {
  using Status = Outcome;
  // The length prefixes near the end decode seven bits at a time. FF 01 gives 127 + 128 = 255,
  // while 50 bytes remain after the prefix, so the stream counts as cut. FF FF FF FF 07 gives
  // 2147483647, the largest int32, and is also a cut; with 0F as the last byte it gives
  // 4294967295, which no int32 holds, so it is foreign. 8A 80 00 gives 10 + 0 + 0 = 10, the true
  // length of the class name.
  const BadCase cases[] = {
      {"first record is not a header", [](Stream& s) { s.headerType = 1; }, Status::NotPlayerData},
      {"wrong header id", [](Stream& s) { s.headerId = 0; }, Status::NotPlayerData},
      {"root id not the class object", [](Stream& s) { s.rootId = 2; }, Status::NotPlayerData},
      {"newer major version", [](Stream& s) { s.majorVersion = 2; }, Status::NotPlayerData},
      {"minor version", [](Stream& s) { s.minorVersion = 1; }, Status::NotPlayerData},
      {"library record missing", [](Stream& s) { s.libraryType = 5; }, Status::NotPlayerData},
      {"different library",
       [](Stream& s) { s.libraryName = "Other, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null"; },
       Status::NotPlayerData},
      {"library name not UTF-8", [](Stream& s) { s.libraryName[3] = '\xC3'; }, Status::NotPlayerData},
      {"class in another library", [](Stream& s) { s.classLibraryId = 3; }, Status::NotPlayerData},
      {"library ids agree but differ", [](Stream& s) { s.libraryId = s.classLibraryId = 3; },
       Status::NotPlayerData},
      {"wrong class record type", [](Stream& s) { s.classType = 4; }, Status::NotPlayerData},
      {"object id", [](Stream& s) { s.objectId = 7; }, Status::NotPlayerData},
      {"different class", [](Stream& s) { s.className = "Foo"; }, Status::NotPlayerData},
      {"class name differs in case", [](Stream& s) { s.className = "playerData"; }, Status::NotPlayerData},
      {"three members", [](Stream& s) { s.memberCount = 3; }, Status::NotPlayerData},
      {"renamed member", [](Stream& s) { s.memberNames[1] = "topscore"; }, Status::NotPlayerData},
      {"members swapped", [](Stream& s) { std::swap(s.memberNames[0], s.memberNames[1]); },
       Status::NotPlayerData},
      {"member stored as a string", [](Stream& s) { s.binaryTypes[1] = 1; }, Status::NotPlayerData},
      {"score stored as Int64", [](Stream& s) { s.primitiveTypes[1] = 9; }, Status::NotPlayerData},
      {"flag stored as a byte", [](Stream& s) { s.primitiveTypes[0] = 2; }, Status::NotPlayerData},
      {"boolean byte 2", [](Stream& s) { s.seenTutorial = 2; }, Status::NotPlayerData},
      {"boolean byte 255", [](Stream& s) { s.seenTutorial = 255; }, Status::NotPlayerData},
      {"another record where the end belongs", [](Stream& s) { s.end = {10}; }, Status::NotPlayerData},
      {"trailing byte", [](Stream& s) { s.end = {11, 0}; }, Status::NotPlayerData},
      {"second message end", [](Stream& s) { s.end = {11, 11}; }, Status::NotPlayerData},
      {"length prefix of six bytes", [](Stream& s) { s.classNamePrefix = {0x80, 0x80, 0x80, 0x80, 0x80, 0x0A}; },
       Status::NotPlayerData},
      {"length prefix above int32", [](Stream& s) { s.classNamePrefix = {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}; },
       Status::NotPlayerData},
      {"length promising more than remains", [](Stream& s) { s.classNamePrefix = {0xFF, 0x01}; },
       Status::Truncated},
      {"largest length, far past the end", [](Stream& s) { s.classNamePrefix = {0xFF, 0xFF, 0xFF, 0xFF, 0x07}; },
       Status::Truncated},
      {"missing message end", [](Stream& s) { s.end.clear(); }, Status::Truncated},
      // A longer-than-needed prefix still says 10, so the record is read as usual.
      {"padded length prefix", [](Stream& s) { s.classNamePrefix = {0x8A, 0x80, 0x00}; }, Status::Ok},
  };
  for (const BadCase& bad : cases) {
    SCOPED_TRACE(bad.name);
    // Built anew for each case, so one case's change does not carry over into the next.
    Stream stream;
    bad.change(stream);
    const Decoded result = Decode(stream.Build());
    EXPECT_EQ(result.status, bad.expected) << result.reason;
    if (bad.expected == Status::Ok) {
      EXPECT_EQ(result.data, WithScore(5));
    } else {
      EXPECT_FALSE(result.reason.empty());
      EXPECT_EQ(result.data, PlayerData{});
    }
  }
}

TEST(PlayerDataCodecTest, ReasonNamesWhatWasFound) {
  Stream foreign;
  foreign.className = "Foo";
  EXPECT_NE(Decode(foreign.Build()).reason.find("'Foo'"), std::string::npos);

  const Bytes whole = ScoreFive();
  // Dropping 3 of 141 bytes removes the message end and two of the score's four bytes. The reason
  // must still speak of the class record, since the member values count as part of it.
  const Decoded cut = Decode(std::span(whole).first(whole.size() - 3));
  EXPECT_NE(cut.reason.find("class record"), std::string::npos) << cut.reason;
}

// A name of 128 bytes or more has a length prefix of two bytes or more. The reader must take
// exactly that many bytes: one short of the whole name is a cut, the whole name is a foreign one.
TEST(PlayerDataCodecTest, LongNamesAreReadToTheirLastByte) {
  const struct {
    const char* name;
    // Selects which name is replaced, and with it which record the one-byte-short cut must name.
    bool inLibrary;  // otherwise the class name
    std::size_t length;
    Bytes prefix;
    const char* reasonStart;
    const char* reasonEnd;
  } cases[] = {
      {"library name of 128 bytes", true, 128, {0x80, 0x01}, "comes from library '", "...', which cannot be resolved"},
      {"class name of 200 bytes", false, 200, {0xC8, 0x01}, "names class '", "...', not PlayerData"},
      {"class name of 16384 bytes", false, 16384, {0x80, 0x80, 0x01}, "names class '", "...', not PlayerData"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string name(c.length, 'x');
    // Swaps four characters for four, so the length holds. The distinct start also makes the
    // quoted part of the reason recognisable.
    name.replace(0, 4, "Long");
    Stream stream;
    (c.inLibrary ? stream.libraryName : stream.className) = name;
    const Bytes whole = stream.Build();
    const auto at = std::search(whole.begin(), whole.end(), name.begin(), name.end());
    ASSERT_NE(at, whole.end());
    const auto nameStart = static_cast<std::size_t>(at - whole.begin());
    ASSERT_GE(nameStart, c.prefix.size());
    // Checks the bytes right before the name, so that the case really exercises the multi-byte
    // prefix it lists. The size check above keeps the iterator from stepping back past the start.
    EXPECT_EQ(Bytes(at - static_cast<std::ptrdiff_t>(c.prefix.size()), at), c.prefix);

    const Decoded full = Decode(whole);
    EXPECT_EQ(full.status, Outcome::NotPlayerData) << full.reason;
    // The quoted name is cut at 64 bytes.
    EXPECT_EQ(full.reason, c.reasonStart + name.substr(0, 64) + c.reasonEnd);

    // Nothing follows the name here, yet the answer must equal that for the whole stream: a
    // foreign name is judged before any later field is needed.
    const Decoded upToTheName = Decode(std::span(whole).first(nameStart + c.length));
    EXPECT_EQ(upToTheName.status, Outcome::NotPlayerData) << upToTheName.reason;
    EXPECT_EQ(upToTheName.reason, full.reason);

    // With the name's last byte gone the name cannot be judged, so the outcome changes from
    // foreign to cut.
    const Decoded oneShort = Decode(std::span(whole).first(nameStart + c.length - 1));
    EXPECT_EQ(oneShort.status, Outcome::Truncated) << oneShort.reason;
    EXPECT_EQ(oneShort.reason, c.inLibrary ? "ends inside the library record" : "ends inside the class record");
  }
}

TEST(PlayerDataCodecTest, NamesThatAreNotUtf8AreReportedAsSuch) {
  // The invalid names cover a continuation byte without a lead, a lead without its continuation,
  // C0 AF as a two-byte form of the one-byte 2F, ED A0 80 for U+D800, and F4 90 80 80 for
  // U+110000, one past the last code point.
  const struct {
    const char* name;
    std::string className;
    bool validUtf8;
  } cases[] = {
      {"two-byte letter", "Pl\xC3\xA5yerData", true},
      {"four-byte symbol", "Player\xF0\x9F\x8E\xAF", true},
      {"lone continuation byte", "Player\x80", false},
      {"lead byte at the end", "Player\xC3", false},
      {"overlong slash", "Player\xC0\xAF", false},
      {"surrogate half", "Player\xED\xA0\x80", false},
      {"past U+10FFFF", "Player\xF4\x90\x80\x80", false},
  };
  for (const auto& known : cases) {
    SCOPED_TRACE(known.name);
    Stream stream;
    stream.className = known.className;
    const Decoded result = Decode(stream.Build());
    EXPECT_EQ(result.status, Outcome::NotPlayerData);
    // The valid names are foreign too, so the status cannot tell the groups apart; the reason has
    // to. Comparing two bools tests both directions: UTF-8 is mentioned for malformed names and
    // not for well-formed ones.
    EXPECT_EQ(result.reason.find("UTF-8") != std::string::npos, !known.validUtf8) << result.reason;
  }
}

TEST(PlayerDataCodecTest, Base64MatchesKnownEncodings) {
  // Lengths 0 to 6 go through each remainder of division by three: none gives no padding, one
  // gives two signs, two gives one. FB FF BF splits into the six-bit values 62, 63, 62, 63, the
  // last two letters of the alphabet. The zero bytes need an explicit length, or the string would
  // be built empty.
  const struct {
    std::string input;
    std::string expected;
  } cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xFB\xFF\xBF", "+/+/"},
      {std::string("\x00\x00\x00\x00", 4), "AAAAAA=="},
  };
  for (const auto& known : cases) {
    SCOPED_TRACE(known.expected);
    const Bytes bytes(known.input.begin(), known.input.end());
    EXPECT_EQ(Base64Encode(bytes), known.expected);
  }
}

}  // namespace
