// The input script's reader: pixels that are numbers on the screen, short and printable error
// messages, and a file read a line at a time whatever its size.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/InputScript.h"
#include "tests/support/TestSupport.h"

namespace ovl::test {
namespace {

namespace fs = std::filesystem;

std::string ParseError(const std::string& text) {
  std::string error;
  const auto script = Taken(InputScript::Parse(text, "s.txt"), error);
  EXPECT_FALSE(script.has_value()) << text;
  return error;
}

TEST(InputScriptTest, TapCoordinatesAreFiniteNumbers) {
  const char* cases[] = {"0 tap nan nan", "0 tap inf inf", "0 tap 10 -inf", "0 tap 1e39 5", "0 tap -1 5",
                         "0 tap 5 x"};
  for (const char* line : cases) {
    SCOPED_TRACE(line);
    EXPECT_EQ(ParseError(line).rfind("s.txt:1: tap wants two pixel coordinates, got '", 0), 0u);
  }
}

TEST(InputScriptTest, TapsMustLieOnTheScreen) {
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
    const auto script = Taken(InputScript::Parse(std::string("0 back\n") + c.line + "\n", "s.txt"), error);
    ASSERT_TRUE(script.has_value()) << error;
    EXPECT_EQ(Passed(script->CheckTaps(540, 960), error), c.onScreen);
    if (!c.onScreen) {
      EXPECT_EQ(error.rfind("s.txt:2: tap at ", 0), 0u) << error;
    }
  }
}

// "type" takes the rest of its line as it stands (inner blanks too, up to a comment); "key"
// names Enter or Backspace.
TEST(InputScriptTest, TypeTakesTheRestOfItsLineAndKeyNamesEnterOrBackspace) {
  std::string error;
  const auto script = Taken(InputScript::Parse("3 type Ann  Lee \n4 type \xC3\xB6 # a comment\n5 key enter\n"
                                               "5 key backspace\n6\ttype\tx-y_z.\n",
                                               "s.txt"),
                            error);
  ASSERT_TRUE(script.has_value()) << error;
  ASSERT_EQ(script->events.size(), 5u);
  using Kind = ScriptEvent::Kind;
  const std::pair<Kind, std::string> expected[] = {
      {Kind::Type, "Ann  Lee"}, {Kind::Type, "\xC3\xB6"}, {Kind::Key, "enter"}, {Kind::Key, "backspace"},
      {Kind::Type, "x-y_z."}};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(script->events[i].kind, expected[i].first) << i;
    EXPECT_EQ(script->events[i].argument, expected[i].second) << i;
  }
  EXPECT_EQ(script->events[0].frame, 3u);
  EXPECT_EQ(script->events[4].frame, 6u);

  EXPECT_EQ(ParseError("1 type\n"), "s.txt:1: type wants the text to type");
  EXPECT_EQ(ParseError("1 type   # only a comment\n"), "s.txt:1: type wants the text to type");
  EXPECT_EQ(ParseError("1 key\n"), "s.txt:1: key wants enter or backspace");
  EXPECT_EQ(ParseError("1 key space\n"), "s.txt:1: key wants enter or backspace");
  EXPECT_EQ(ParseError("1 key enter enter\n"), "s.txt:1: key wants enter or backspace");
}

TEST(InputScriptTest, ErrorsQuoteAShortPrintableExcerpt) {
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {std::string("0 ta\0p\n", 7), "s.txt:1: unknown action 'ta\\x00p' (tap, back, press, type, key, dump, screenshot, quit)"},
      {std::string("\x01\x02 tap\n", 7), "s.txt:1: '\\x01\\x02' is not a frame number"},
      {"0 " + std::string(200, 'j') + "\n", "s.txt:1: unknown action '" + std::string(60, 'j') +
                                                "...' (tap, back, press, type, key, dump, screenshot, quit)"},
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
    const auto parsed = Taken(InputScript::Parse(text, file), parseError);
    const auto loaded = Taken(InputScript::Load(file), loadError);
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

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST(InputScriptTest, AGigabyteLineIsNeverHeldInMemory) {
  TempDir dir;
  const fs::path file = dir.Path() / "huge.txt";
  {
    std::ofstream out(file, std::ios::binary);
    out << "0 tap ";
  }
  // A sparse file: a gigabyte of NUL bytes on one line, without using the disk.
  ASSERT_EQ(::truncate(file.c_str(), 1L << 30), 0);
  const long before = PeakKilobytes();
  std::string error;
  EXPECT_FALSE(Taken(InputScript::Load(file), error).has_value());
  const long grown = PeakKilobytes() - before;
  EXPECT_LT(grown, 64L * 1024) << "kilobytes more at the peak";
  EXPECT_EQ(error, file.string() + ":1: line is longer than 8192 bytes: '0 tap " + [] {
    std::string nuls;
    for (int i = 0; i < 54; ++i) nuls += "\\x00";
    return nuls;
  }() + "...'");
}

// A pipe a script is read from, and its writer's end, held by the test.
class ScriptPipe {
 public:
  ScriptPipe() {
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
  }
  ~ScriptPipe() { CloseWriter(); }
  // Once the script has opened its end (a writer cannot open without a reader, non-blocking).
  void OpenWriter() {
    writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
  }
  void Write(const std::string& text) {
    ASSERT_EQ(::write(writer, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  void CloseWriter() {
    if (writer >= 0) ::close(writer);
    writer = -1;
  }
  TempDir dir;
  const fs::path path = dir.Path() / "script.pipe";

 private:
  int writer = -1;
};

TEST(InputScriptTest, APipeIsReadAsTheFramesNeedItAndAWindowFrameNeverWaitsForIt) {
  ScriptPipe pipe;
  std::string error;
  auto script = Taken(InputScript::Load(pipe.path), error);
  ASSERT_TRUE(script.has_value()) << error;
  EXPECT_TRUE(script->Streamed());
  ASSERT_TRUE(Passed(script->CheckTaps(540, 960), error)) << error;
  ASSERT_TRUE(Passed(script->CheckControls({{"playButton", nullptr}}), error)) << error;
  // No writer yet: a frame that does not wait goes on with nothing.
  EXPECT_TRUE(Passed(script->ReadUpTo(0, false), error)) << error;
  EXPECT_TRUE(script->events.empty());

  pipe.OpenWriter();
  pipe.Write("0 tap\n3 press playButton\n");
  EXPECT_TRUE(Passed(script->ReadUpTo(0, false), error)) << error;
  ASSERT_EQ(script->events.size(), 2u);
  EXPECT_EQ(script->events[1].frame, 3u);
  // The writer stays open and says nothing more: frames 4 to 99 do not wait for it.
  for (std::uint64_t frame = 4; frame < 100; ++frame) ASSERT_TRUE(Passed(script->ReadUpTo(frame, false), error)) << error;
  EXPECT_EQ(script->events.size(), 2u);

  // Later lines are held to the same screen and controls, and to frame order.
  pipe.Write("5 tap 600 10\n");
  EXPECT_FALSE(Passed(script->ReadUpTo(5, false), error));
  EXPECT_EQ(error, pipe.path.string() + ":3: tap at 600 10 is off the 540x960 screen (X from 0 to below 540, Y to below 960)");
}

TEST(InputScriptTest, LinesFromAPipeKeepFrameOrderAndNameOnlyControlsThereAre) {
  struct Case {
    const char* text;
    const char* message;  // after "FILE:"
  } cases[] = {
      {"5 tap\n1 tap\n", "2: frame 1 comes after frame 5 (a script read from a pipe runs in frame order)"},
      {"1 tap\n2 press nothingHere\n", "2: no control named 'nothingHere' (playButton)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ScriptPipe pipe;
    std::string error;
    auto script = Taken(InputScript::Load(pipe.path), error);
    ASSERT_TRUE(script.has_value()) << error;
    ASSERT_TRUE(Passed(script->CheckControls({{"playButton", nullptr}}), error));
    pipe.OpenWriter();
    pipe.Write(c.text);
    pipe.CloseWriter();
    EXPECT_FALSE(Passed(script->ReadUpTo(10, true), error));
    EXPECT_EQ(error, pipe.path.string() + ":" + c.message);
  }
}

TEST(InputScriptTest, AnOverlongLineFromAPipeIsReportedAtItsFirstByteTooMany) {
  ScriptPipe pipe;
  std::string error;
  auto script = Taken(InputScript::Load(pipe.path), error);
  ASSERT_TRUE(script.has_value()) << error;
  pipe.OpenWriter();
  pipe.Write(std::string(MAX_SCRIPT_LINE_BYTES, 'a'));
  EXPECT_TRUE(Passed(script->ReadUpTo(0, false), error)) << "8192 bytes are still a line: " << error;
  // One more byte, no newline, and the writer stays open: a waiting read must not wait for more.
  pipe.Write("a");
  EXPECT_FALSE(Passed(script->ReadUpTo(0, true), error));
  EXPECT_EQ(error, pipe.path.string() + ":1: line is longer than 8192 bytes: '" + std::string(60, 'a') + "...'");
}

TEST(InputScriptTest, AFileNameWithANulByteIsRefused) {
  for (const char* action : {"dump", "screenshot"}) {
    SCOPED_TRACE(action);
    EXPECT_EQ(ParseError(std::string("3 ") + action + std::string(" out\0.json\n", 11)),
              std::string("s.txt:1: ") + action + " wants a file name without a NUL byte, got 'out\\x00.json'");
  }
}

}  // namespace
}  // namespace ovl::test
