// The browser build reads floats through strtof where its libc++ has no std::from_chars for
// them; here, where both exist, the stand-in must agree with the real one on every case.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "engine/Portability.h"

namespace {

TEST(PortabilityTest, FloatReadByStrtofAgreesWithFromChars) {
  const std::vector<std::string> cases{
      "0",   "12.5", "-3.25", ".5",    "1e3",   "1E-3", "7.",    "  1",   "+1",  "-",    "",      "abc",
      "1.5x", "0x1p3", "-0x10", "inf", "-inf", "nan",  "1e999", "-1e999", "12abc", "--1", "-+1", "1e",
      "1e+", "\t2",  "-.75",  "1,5"};
  for (const std::string& text : cases) {
    SCOPED_TRACE("'" + text + "'");
    float expected = -42.0f;
    float actual = -42.0f;
    const auto want = std::from_chars(text.data(), text.data() + text.size(), expected);
    const auto got = ovl::portability::FloatFromCharsByStrtof(text.data(), text.data() + text.size(), actual);
    EXPECT_EQ(got.ec, want.ec);
    EXPECT_EQ(got.ptr - text.data(), want.ptr - text.data());
    if (want.ec == std::errc() && !std::isnan(expected)) {
      EXPECT_EQ(actual, expected);
    } else if (want.ec == std::errc()) {
      EXPECT_TRUE(std::isnan(actual));
    } else {
      EXPECT_EQ(actual, -42.0f);  // a failed read leaves the value alone
    }
  }
}

}  // namespace
