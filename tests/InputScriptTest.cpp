// The input script's reader: pixels that are numbers on the screen, short and printable error
// messages, and a file read a line at a time whatever its size.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

#include "app/InputScript.h"
#include "tests/TestSupport.h"

namespace ovl::test {
namespace {

namespace fs = std::filesystem;

// Nothing is read from disk: "s.txt" is only the label that messages start with. The check does
// not stop the test, so a text that wrongly parses is reported and the caller's comparison still
// runs.
std::string ParseError(const std::string& text) {
  std::string error;
  const auto script = InputScript::Parse(text, "s.txt", error);
  EXPECT_FALSE(script.has_value()) << text;
  return error;
}

TEST(InputScriptTest, TapCoordinatesAreFiniteNumbers) {
  // 1e39 is finite as a double but beyond the largest float, about 3.4e38, and counts as not
  // finite. A negative pixel is refused here already, without knowing the screen size.
  const char* cases[] = {"0 tap nan nan", "0 tap inf inf", "0 tap 10 -inf", "0 tap 1e39 5", "0 tap -1 5",
                         "0 tap 5 x"};
  for (const char* line : cases) {
    SCOPED_TRACE(line);
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the message begins with this text.
    EXPECT_EQ(ParseError(line).rfind("s.txt:1: tap wants two pixel coordinates, got '", 0), 0u);
  }
}

TEST(InputScriptTest, TapsMustLieOnTheScreen) {
  // The far edges are exclusive: on a 540 by 960 screen 539.5 is still inside, while 540 across or
  // 960 down is outside. Such taps parse, and only CheckTaps, which is given the size, refuses
  // them.
  struct Case {
    const char* line;
    bool onScreen;
  } cases[] = {
      {"0 tap 0 0", true},          {"0 tap 539.5 959.5", true}, {"0 tap 540 10", false},
      {"0 tap 10 960", false},      {"0 tap 100000 5", false},   {"0 tap", true},  // the centre
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string error;
    const auto script = InputScript::Parse(std::string("0 back\n") + c.line + "\n", "s.txt", error);
    ASSERT_TRUE(script.has_value()) << error;
    EXPECT_EQ(script->CheckTaps(540, 960, error), c.onScreen);
    if (!c.onScreen) {
      EXPECT_EQ(error.rfind("s.txt:2: tap at ", 0), 0u) << error;
    }
  }
}

TEST(InputScriptTest, ErrorsQuoteAShortPrintableExcerpt) {
  // The first two texts are built with an explicit length of 7, since a plain literal would end at
  // the embedded NUL. Excerpts stop after 60 bytes: 60 of the 200 j's, or "0 " and 58 k's.
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {std::string("0 ta\0p\n", 7), "s.txt:1: unknown action 'ta\\x00p' (tap, back, press, dump, screenshot, quit)"},
      {std::string("\x01\x02 tap\n", 7), "s.txt:1: '\\x01\\x02' is not a frame number"},
      {"0 " + std::string(200, 'j') + "\n", "s.txt:1: unknown action '" + std::string(60, 'j') +
                                                "...' (tap, back, press, dump, screenshot, quit)"},
      {"0 tap\n0 " + std::string(MAX_SCRIPT_LINE_BYTES, 'k') + "\n",
       "s.txt:2: line is longer than 8192 bytes: '0 " + std::string(58, 'k') + "...'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(ParseError(c.text), c.message);
  }
}

// Reading a file and parsing the same text give the same script or the same error, also where a
// line crosses the reader's chunks.
TEST(InputScriptTest, LoadingAFileAgreesWithParsingItsText) {
  const std::string longComment = "# " + std::string(8000, 'c') + "\n";
  std::string manyLines;
  for (int i = 0; i < 20; ++i) manyLines += longComment + std::to_string(i) + " tap 1 2\n";
  const std::string cases[] = {
      "",
      "5 back",  // no newline at the end
      "1 tap 10 20\n2 press playButton\n\n# done\n3 quit\n",
      manyLines,
      manyLines + "21 jump\n",
      manyLines + "22 " + std::string(9000, 'z'),
  };
  TempDir dir;
  int n = 0;
  for (const std::string& text : cases) {
    SCOPED_TRACE(n);
    const fs::path file = dir.Path() / fs::path("s").concat(std::to_string(n++)).concat(".txt");
    WriteText(file, text);
    std::string parseError;
    std::string loadError;
    // The path serves as the label here, so that both error messages start alike and can be
    // compared whole.
    const auto parsed = InputScript::Parse(text, file, parseError);
    const auto loaded = InputScript::Load(file, loadError);
    // Stops the test on a mismatch, because the code below dereferences both results after
    // checking only one.
    ASSERT_EQ(parsed.has_value(), loaded.has_value()) << parseError << " / " << loadError;
    EXPECT_EQ(parseError, loadError);
    if (!parsed) continue;
    ASSERT_EQ(parsed->events.size(), loaded->events.size());
    for (std::size_t i = 0; i < parsed->events.size(); ++i) {
      EXPECT_EQ(parsed->events[i].frame, loaded->events[i].frame);
      EXPECT_EQ(parsed->events[i].line, loaded->events[i].line);
      EXPECT_EQ(parsed->events[i].x, loaded->events[i].x);
    }
  }
}

// A high-water mark, in kilobytes on Linux: it does not fall when memory is freed, so a difference
// of two readings shows only growth beyond the earlier peak.
long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST(InputScriptTest, AGigabyteLineIsNeverHeldInMemory) {
  TempDir dir;
  const fs::path file = dir.Path() / "huge.txt";
  {
    // The inner scope closes the stream, which puts these six bytes on disk before the file is
    // stretched and read.
    std::ofstream out(file, std::ios::binary);
    out << "0 tap ";
  }
  // A sparse file: a gigabyte of NUL bytes on one line, without using the disk.
  ASSERT_EQ(::truncate(file.c_str(), 1L << 30), 0);
  const long before = PeakKilobytes();
  std::string error;
  EXPECT_FALSE(InputScript::Load(file, error).has_value());
  const long grown = PeakKilobytes() - before;
  // 64 MB is a sixteenth of the line's length, so reading the line whole would fail here.
  EXPECT_LT(grown, 64L * 1024) << "kilobytes more at the peak";
  // The excerpt counts source bytes before escaping: "0 tap " takes 6 of the 60, and the 54 NULs
  // left are written as four characters each.
  EXPECT_EQ(error, file.string() + ":1: line is longer than 8192 bytes: '0 tap " + [] {
    std::string nuls;
    for (int i = 0; i < 54; ++i) nuls += "\\x00";
    return nuls;
  }() + "...'");
}

}  // namespace
}  // namespace ovl::test
