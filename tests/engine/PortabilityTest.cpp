// The browser build reads and writes floating-point numbers through strtof, strtod and snprintf
// where its libc++ has no std::from_chars or std::to_chars for them; here, where both exist, the
// stand-ins must agree with the real ones on every case.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/Portability.h"

namespace {

// Many entries are texts on which the C functions and from_chars differ: strtof skips leading
// blanks, takes a plus sign and reads 0x1p3 as hexadecimal, while from_chars refuses the first two
// and reads only the 0 of the third. Others end early, as 1.5x does after three characters, or lie
// outside the range of one type only: 3.4e39 is too large for a float but not for a double.
const std::vector<std::string>& NumberTexts() {
  static const std::vector<std::string> cases{
      "0",   "12.5", "-3.25", ".5",    "1e3",   "1E-3", "7.",    "  1",   "+1",  "-",    "",      "abc",
      "1.5x", "0x1p3", "-0x10", "inf", "-inf", "nan",  "1e999", "-1e999", "12abc", "--1", "-+1", "1e",
      "1e+", "\t2",  "-.75",  "1,5", "0.016666666666666666", "1e-300", "3.4e39"};
  return cases;
}

TEST(PortabilityTest, FloatReadByStrtofAgreesWithFromChars) {
  for (const std::string& text : NumberTexts()) {
    SCOPED_TRACE("'" + text + "'");
    // No text in the table reads as -42, so a value written during a failed read would be seen.
    float expected = -42.0f;
    float actual = -42.0f;
    const auto want = std::from_chars(text.data(), text.data() + text.size(), expected);
    const auto got = ovl::portability::FloatFromCharsByStrtof(text.data(), text.data() + text.size(), actual);
    EXPECT_EQ(got.ec, want.ec);
    // Offsets are compared because callers go on parsing from ptr, so it must be right for failed
    // and partial reads too.
    EXPECT_EQ(got.ptr - text.data(), want.ptr - text.data());
    // NaN is unequal even to itself, so it needs a branch of its own.
    if (want.ec == std::errc() && !std::isnan(expected)) {
      EXPECT_EQ(actual, expected);
    } else if (want.ec == std::errc()) {
      EXPECT_TRUE(std::isnan(actual));
    } else {
      EXPECT_EQ(actual, -42.0f);  // a failed read leaves the value alone
    }
  }
}

TEST(PortabilityTest, DoubleReadByStrtodAgreesWithFromChars) {
  for (const std::string& text : NumberTexts()) {
    SCOPED_TRACE("'" + text + "'");
    double expected = -42.0;
    double actual = -42.0;
    // The same texts do not always end the same way here: 1e-300 and 3.4e39 are ordinary doubles.
    const auto want = std::from_chars(text.data(), text.data() + text.size(), expected);
    const auto got = ovl::portability::DoubleFromCharsByStrtod(text.data(), text.data() + text.size(), actual);
    EXPECT_EQ(got.ec, want.ec);
    EXPECT_EQ(got.ptr - text.data(), want.ptr - text.data());
    if (want.ec == std::errc() && !std::isnan(expected)) {
      EXPECT_EQ(actual, expected);
    } else if (want.ec == std::errc()) {
      EXPECT_TRUE(std::isnan(actual));
    } else {
      EXPECT_EQ(actual, -42.0);
    }
  }
}

TEST(PortabilityTest, FloatWrittenByPrintfAgreesWithToCharsFixed) {
  // 16777217 is 2^24 + 1, which a float cannot hold, so the value under test is 16777216.
  const std::vector<float> cases{0.0f,     -0.0f,  1.0f,   7.0f,     42.0f,    100.0f,  1234567.0f, 123456789.0f,
                                 1e20f,    0.5f,   0.1f,   -2.25f,   1.0f / 3, 1e-7f,   3.4e38f,    1.17549435e-38f,
                                 16777217.0f, 0.0625f, 999.999f, std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity()};
  for (const float value : cases) {
    char want[128];
    char got[128];
    // Without a precision, to_chars writes the fewest digits that read back as the same float:
    // 0.1f gives 0.1 and not 0.100000001. The printf version has to find that same length.
    const auto w = std::to_chars(want, want + sizeof want, value, std::chars_format::fixed);
    const auto g = ovl::portability::FloatToCharsFixedByPrintf(got, got + sizeof got, value);
    ASSERT_EQ(w.ec, std::errc());
    ASSERT_EQ(g.ec, std::errc()) << std::string(want, w.ptr);
    // to_chars adds no terminating zero, so each text is taken from its start up to the returned
    // pointer.
    EXPECT_EQ(std::string(got, g.ptr), std::string(want, w.ptr));
  }
}

TEST(PortabilityTest, FloatWrittenByPrintfSaysWhenTheBufferIsTooSmall) {
  // 1234 needs four characters, one more than fits.
  char buffer[3];
  const auto r = ovl::portability::FloatToCharsFixedByPrintf(buffer, buffer + sizeof buffer, 1234.0f);
  EXPECT_EQ(r.ec, std::errc::value_too_large);
  // On overflow ptr is the end of the buffer, as with std::to_chars, so code written for one works
  // with the other.
  EXPECT_EQ(r.ptr, buffer + sizeof buffer);
}

}  // namespace
