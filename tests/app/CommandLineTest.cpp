// The values the numeric options take, and how outside text is quoted in a message.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "app/CommandLine.h"
#include "engine/Excerpt.h"
#include "tests/support/TestSupport.h"

namespace ovl {
namespace {

// Feeds tables of text to the numeric option parsers and to Excerpt, and compares each result with
// the expected one, nullopt standing for refused text. The parser tests pass their result through
// test::ValueOf, so accepted and refused input are checked by the same comparison. Each row runs
// under its own trace, which names the input when it fails, and a failed row does not stop the
// ones after it.
TEST(CommandLineTest, SeedsAreDecimalDigitsThatFitSixtyFourBits) {
  struct Case {
    const char* text;
    std::optional<std::uint64_t> value;
  } cases[] = {
      {"0", 0},
      {"42", 42},
      {"007", 7},
      {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", std::nullopt},  // one past 2^64 - 1
      {"99999999999999999999999", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {"0x10", std::nullopt},
      {"1e3", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(test::ValueOf(ParseSeed(c.text)), c.value);
  }
}

TEST(CommandLineTest, FixedStepsLieBetweenAMillisecondAndASecond) {
  // Both ends of the range are accepted, while values just outside are refused, not clamped: 0.001
  // and 1 pass, 0.0009999 and 1.0000001 do not.
  struct Case {
    const char* text;
    std::optional<double> value;
  } cases[] = {
      {"0.001", 0.001},
      {"1", 1.0},
      {"0.0166667", 0.0166667},
      {"1e-3", 0.001},
      {"0.0009999", std::nullopt},
      {"1.0000001", std::nullopt},
      {"0", std::nullopt},
      {"-0.01", std::nullopt},
      {"1e-300", std::nullopt},
      {"1e-400", std::nullopt},  // underflows
      {"nan", std::nullopt},
      {"inf", std::nullopt},
      {"-inf", std::nullopt},
      {"abc", std::nullopt},
      {"0.01s", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(test::ValueOf(ParseFixedDt(c.text)), c.value);
  }
}

TEST(CommandLineTest, FrameCountsRunFromOneToABillion) {
  // The largest accepted text is tied to MAX_FRAMES, so changing that constant means changing the
  // rows on both sides of it.
  struct Case {
    const char* text;
    std::optional<std::uint64_t> value;
  } cases[] = {
      {"1", 1},
      {"600", 600},
      {"1000000000", MAX_FRAMES},
      {"1000000001", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"0", std::nullopt},
      {"-5", std::nullopt},
      {"1.5", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(test::ValueOf(ParseFrames(c.text)), c.value);
  }
}

TEST(CommandLineTest, MonkeyRatesArePositiveFiniteAndAtMostAHundred) {
  // The nan row matters because every ordered comparison with nan is false: a check that only
  // refused values <= 0 or > 100 would let it through.
  struct Case {
    const char* text;
    std::optional<double> value;
  } cases[] = {
      {"8", 8.0},
      {"0.5", 0.5},
      {"1e-3", 0.001},
      {"100", 100.0},
      {"100.0001", std::nullopt},
      {"0", std::nullopt},
      {"-3", std::nullopt},
      {"nan", std::nullopt},
      {"inf", std::nullopt},
      {"1e400", std::nullopt},
      {"5/s", std::nullopt},
      {" 5", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(test::ValueOf(ParseMonkeyRate(c.text)), c.value);
  }
}

TEST(CommandLineTest, AnExcerptIsShortAndShowsEveryByteItKeeps) {
  // The input is a std::string with an explicit length because one row holds a zero byte, where a
  // C string would end after "ta". The cut falls after 60 characters: 60 stay as they are, 61
  // become 60 and "...".
  struct Case {
    std::string text;
    std::string shown;
  } cases[] = {
      {"tap", "tap"},
      {std::string("ta\0p", 4), "ta\\x00p"},
      {"a\tb\nc\x7f", "a\\x09b\\x0ac\\x7f"},
      {"back\\slash", "back\\\\slash"},
      {"caf\xc3\xa9", "caf\\xc3\\xa9"},
      {std::string(60, 'x'), std::string(60, 'x')},
      {std::string(61, 'x'), std::string(60, 'x') + "..."},
      {std::string(1 << 20, 'y'), std::string(60, 'y') + "..."},
  };
  for (const Case& c : cases) {
    // Traces the expected text, since the input can hold control bytes or run to a megabyte.
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(Excerpt(c.text), c.shown);
  }
}

}  // namespace
}  // namespace ovl
