// The command line and the headless runner, as a script or a tester outside drives them.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "app/InputScript.h"
#include "tests/support/GameFixture.h"

namespace ovl::test {
namespace {

namespace fs = std::filesystem;

// What a finished command left behind. The status stays -1 until a run fills it in, which no test
// here expects.
struct Result {
  int status = -1;
  std::string output;  // stdout and stderr together
};

// Runs the built program as a separate process through the shell and judges it by exit status,
// output and the files it leaves. Each test has its own temporary folder, but several runs within
// one test share it, so a test that needs a fresh start removes the data itself.
class RunnerTest : public ::testing::Test {
 protected:
  // The environment text goes in front of the quoted program, so it can be variable assignments, a
  // wrapper such as timeout, or the left side of a pipe. The shell reads the arguments too: paths
  // need quotes, and command substitutions are expanded.
  Result Run(const std::string& arguments, const std::string& environment = "") const {
    const CommandRun run = RunCommand(environment + " '" + std::string(OVALITH_BINARY) + "' " + arguments + " 2>&1");
    return {run.status, run.output};
  }
  // Keeps saves and cache inside the test's folder, away from those of the user running the tests.
  std::string Headless(const std::string& more) const {
    return "--headless --data-dir '" + (dir.Path() / "data").string() + "' --cache-dir '" +
           (dir.Path() / "cache").string() + "' " + more;
  }
  fs::path File(const std::string& name) const { return dir.Path() / name; }
  // The temporary stream closes at the end of its statement, so the file is complete before its
  // path is returned. Writing a std::string keeps embedded NUL bytes, which some scripts below
  // rely on.
  std::string Write(const std::string& name, const std::string& text) const {
    std::ofstream(File(name)) << text;
    return File(name).string();
  }
  // Without a newline, find() gives npos and the whole text is returned.
  static std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

  TempDir dir;
};

TEST_F(RunnerTest, BadCommandLinesSayWhatIsWrongThenTheUsage) {
  const std::string cases[] = {"--no-such-option", "--headless --size 12by7", "--headless --size 8x8",
                               "--headless --fixed-dt -1", "--headless --frames 0", "--headless --seed many",
                               "--headless --input /no/such/script"};
  for (const std::string& c : cases) {
    SCOPED_TRACE(c);
    const Result r = Run(c);
    // Status 2 stands for a bad command line or script throughout these tests; 3 is an output that
    // could not be written, and 1 a window that could not open.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(FirstLine(r.output).find("ovalith:"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Usage"), std::string::npos);
  }
}

TEST_F(RunnerTest, NumericOptionsTakeExactlyTheValuesThatMakeSense) {
  struct Case {
    const char* arguments;
    const char* expected;  // the start of the one line, after "ovalith: "
  } cases[] = {
      {"--fixed-dt nan", "--fixed-dt: wants seconds between 0.001 and 1, got 'nan'"},
      {"--fixed-dt 1e-300", "--fixed-dt: wants seconds between 0.001 and 1, got '1e-300'"},
      {"--fixed-dt abc", "--fixed-dt: wants seconds between 0.001 and 1, got 'abc'"},
      {"--fixed-dt 2", "--fixed-dt: wants seconds between 0.001 and 1, got '2'"},
      {"--seed -1", "--seed: wants a whole number from 0 to 18446744073709551615, got '-1'"},
      {"--seed 18446744073709551616", "--seed: wants a whole number from 0 to 18446744073709551615, got '18446744073709551616'"},
      {"--frames 0", "--frames: wants a whole number of frames from 1 to 1000000000, got '0'"},
      {"--frames 99999999999999999999", "--frames: wants a whole number of frames from 1 to 1000000000, got '99999999999999999999'"},
      {"--data-dir ''", "--data-dir: wants a folder, got an empty path"},
      {"--cache-dir ''", "--cache-dir: wants a folder, got an empty path"},
      {"--input ''", "--input: wants a script file, got an empty path"},
      {"--screenshot ''", "--screenshot: wants a file name, got an empty path"},
      {"--dump-state ''", "--dump-state: wants a file name, got an empty path"},
      {"--monkey 0", "--monkey: wants events a second, more than 0 and up to 100, got '0'"},
      {"--monkey 101", "--monkey: wants events a second, more than 0 and up to 100, got '101'"},
      {"--monkey inf", "--monkey: wants events a second, more than 0 and up to 100, got 'inf'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    // The two frames come first, so a value wrongly accepted would still give a short run, while a
    // case with its own --frames comes after it and must be refused.
    const Result r = Run(std::string("--headless --frames 2 ") + c.arguments);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(FirstLine(r.output), std::string("ovalith: ") + c.expected);
    EXPECT_NE(r.output.find("Usage"), std::string::npos);
  }
  EXPECT_FALSE(fs::exists(dir.Path() / "data")) << "nothing ran";
}

// What a message quotes from outside (an option's value, a path) is one line, with no byte that
// a terminal would act on.
TEST_F(RunnerTest, MessagesQuoteWhatTheyWereGivenOnOneLineAndPrintable) {
  // The shell's printf makes the raw newline and escape bytes, so the program receives the real
  // bytes and must print them as text such as \x0a and \x1b.
  struct Case {
    std::string arguments;
    std::string firstLine;
  } cases[] = {
      {"--size ''", "ovalith: --size wants WxH with each side from 16 to 8192, got ''"},
      {"--size \"$(printf '5\\nx9')\"", "ovalith: --size wants WxH with each side from 16 to 8192, got '5\\x0ax9'"},
      {"--size \"$(printf '\\033[2J')\"", "ovalith: --size wants WxH with each side from 16 to 8192, got '\\x1b[2J'"},
      {"--input \"$(printf '/no/such\\033[31m')\"", "ovalith: --input: File does not exist: /no/such\\x1b[31m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Result r = Run("--headless --frames 2 " + c.arguments);
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_EQ(FirstLine(r.output), c.firstLine);
    // Searches the whole output, so the usage text after the first line must be free of escape
    // bytes too.
    EXPECT_EQ(r.output.find('\x1b'), std::string::npos);
  }
  // A data folder whose name holds a newline and an escape: its damaged save file is one line.
  const fs::path odd = dir.Path() / "da\nta\x1b[31m";
  fs::create_directories(odd);
  // A damaged save is no reason to stop: the run below still ends with status 0 and reports the
  // file in one line.
  WriteText(odd / "info.dat", "not a player record");
  // The semicolon after the assignment makes ODD a variable of the same shell, set before "$ODD"
  // is expanded. As a mere prefix to the command it would be set too late, and the folder's name
  // would come out empty.
  const Result r = Run("--headless --frames 2 --data-dir \"$ODD\" --cache-dir '" + File("cache").string() + "'",
                       "ODD='" + odd.string() + "';");
  EXPECT_EQ(r.status, 0) << r.output;
  // The folder's own newline would make this two if it were printed raw.
  EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
  EXPECT_NE(r.output.find("da\\x0ata\\x1b[31m/info.dat"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find('\x1b'), std::string::npos);
}

TEST_F(RunnerTest, TheEdgesOfEveryNumericOptionAreAccepted) {
  const std::string dump = File("edge.json").string();
  // The seeds are the largest 64-bit value and zero; the steps, 1 and 0.001, are the two ends of
  // the accepted range.
  const char* cases[] = {"--seed 18446744073709551615 --fixed-dt 1 --frames 1",
                         "--seed 0 --fixed-dt 0.001 --frames 3"};
  for (const char* arguments : cases) {
    SCOPED_TRACE(arguments);
    // Otherwise the first case's dump could pass for the second's.
    fs::remove(dump);
    const Result r = Run(Headless(std::string(arguments) + " --dump-state '" + dump + "'"));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(nlohmann::json::parse(ReadText(dump))["time"].is_number());
  }
}

TEST_F(RunnerTest, AnOutputThatCannotBeWrittenEndsTheRunWithStatusThree) {
  Write("plain-file", "in the way of a folder");
  // A path below a regular file cannot be created by any user, root included, which would not hold
  // for a folder that is merely read-only.
  const std::string blocked = File("plain-file").string() + "/out";
  // The failing output is asked for either by an option, written at the end, or by a script line
  // at frame 2 or 3 of the five.
  struct Case {
    std::string arguments;
    std::string script;
  } cases[] = {
      {"--dump-state '" + blocked + ".json'", ""},
      {"--screenshot '" + blocked + ".png'", ""},
      {"", "3 dump " + blocked + ".json\n"},
      {"", "3 screenshot " + blocked + ".png\n"},
      // Every failed write counts, whatever succeeds after it.
      {"--dump-state '" + File("written.json").string() + "'", "3 dump " + blocked + ".json\n"},
      {"--screenshot '" + File("written.png").string() + "'", "2 dump " + blocked + ".json\n4 dump " +
                                                                  File("also.json").string() + "\n"},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments + c.script);
    std::string arguments = "--seed 1 --frames 5 " + c.arguments;
    // The counter gives each script its own file name; cases without a script pass no --input.
    if (!c.script.empty()) arguments += " --input '" + Write("out" + std::to_string(i++) + ".txt", c.script) + "'";
    const Result r = Run(Headless(arguments));
    EXPECT_EQ(r.status, 3) << r.output;
    EXPECT_NE(r.output.find(blocked), std::string::npos) << "names the file: " << r.output;
  }
}

TEST_F(RunnerTest, AScreenshotThatCannotBeWrittenIsOneLineNamingTheFileAndWhy) {
  Write("plain-file", "in the way of a folder");
  const std::string blocked = File("plain-file").string() + "/shot.png";
  // The same failure by both routes, the option and the script's action, must give the same
  // message.
  const std::string cases[] = {"--screenshot '" + blocked + "'",
                               "--input '" + Write("shot.txt", "3 screenshot " + blocked + "\n") + "'"};
  for (const std::string& arguments : cases) {
    SCOPED_TRACE(arguments);
    const Result r = Run(Headless("--seed 1 --frames 5 " + arguments));
    EXPECT_EQ(r.status, 3) << r.output;
    // Fatal, since the checks after it take the output to be that single line.
    ASSERT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << "one line: " << r.output;
    // rfind() with position 0 can match only at the very start, so this checks a prefix. Several
    // tests here use the same form.
    EXPECT_EQ(r.output.rfind("[error] could not write the screenshot " + blocked + ": ", 0), 0u) << r.output;
    EXPECT_NE(r.output.find("plain-file' is not a folder"), std::string::npos) << "says why: " << r.output;
  }
}

TEST_F(RunnerTest, PipesAndFoldersInPlaceOfTheGamesFilesNeitherHangNorGetReplaced) {
  // Opening a pipe for reading normally waits for a writer, and none comes here; a folder cannot
  // be read as a file at all. Both stand where the save and the settings belong.
  struct Case {
    const char* what;
    bool pipes;  // pipes, else folders
  } cases[] = {{"pipes", true}, {"folders", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path data = dir.Path() / "data";
    // The second case needs the names free again, and mkfifo() fails on a name that exists.
    fs::remove_all(data);
    fs::create_directories(data);
    for (const char* name : {"info.dat", "settings.json"}) {
      const fs::path path = data / name;
      if (c.pipes) {
        ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
      } else {
        fs::create_directory(path);
      }
    }
    // The timeout only turns a hang into a failure; nothing here is timed.
    const Result r = Run(Headless("--seed 2 --frames 30 --input '" + Write("p.txt", "1 press playButton\n") + "'"),
                         "timeout 120");
    EXPECT_EQ(r.status, 0) << r.output;
    const fs::file_type kind = c.pipes ? fs::file_type::fifo : fs::file_type::directory;
    // symlink_status() looks at the entry itself without opening it. An unchanged kind shows that
    // saving did not put a regular file in its place.
    EXPECT_EQ(fs::symlink_status(data / "info.dat").type(), kind);
    EXPECT_EQ(fs::symlink_status(data / "settings.json").type(), kind);
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 2) << "one line for each: " << r.output;
    EXPECT_NE(r.output.find((data / "info.dat").string() + "' is not a regular file"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find((data / "settings.json").string() + "' is not a regular file"), std::string::npos)
        << r.output;
  }
}

// A writer that puts its text into a pipe and then holds it open until the test ends.
class HeldWriter {
 public:
  // The child does the writing, because opening a pipe for writing blocks until a reader appears.
  // The parent returns at once and can go on to start the game.
  HeldWriter(const fs::path& fifo, const std::string& text) {
    pid = ::fork();
    if (pid == 0) {
      const int fd = ::open(fifo.c_str(), O_WRONLY);  // waits for the game to open its end
      // After a complete write, pause() keeps the write end open, so the reader gets the text but
      // no end of file. A failed open or write falls through to _exit(), which leaves without
      // running the test program's own cleanup in the child.
      if (fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size())) ::pause();
      ::_exit(1);
    }
  }
  // The child may still be waiting in open() or pause(), so it is killed and then reaped, leaving
  // no zombie behind.
  ~HeldWriter() {
    // A failed fork leaves -1, and kill() with -1 would signal every process the user may reach.
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }

 private:
  pid_t pid = -1;
};

TEST_F(RunnerTest, AScriptFromAPipeWhoseWriterStaysOpenRunsAsFarAsItSays) {
  const fs::path dump = File("piped.json");
  // With the writer still holding the pipe, each script has to be settled from the bytes already
  // sent: a quit line, a line one byte over the limit with no newline, or an unknown action.
  struct Case {
    const char* name;
    std::string text;
    int status;
    std::string says;  // the start of the first line, after the pipe's name
  } cases[] = {
      {"quit", "0 tap\n2 dump " + dump.string() + "\n3 quit\n", 0, ""},
      {"long line", std::string(MAX_SCRIPT_LINE_BYTES + 1, 'a'), 2, ":1: line is longer than 8192 bytes: 'aaaa"},
      {"bad line", "0 tap\n1 jump\n", 2, ":2: unknown action 'jump'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path fifo = File(std::string("held-") + c.name);
    // The pipe must exist before the writer starts, as its open() does not create one.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Lives for one pass of the loop, so each case's writer is gone before the next pipe is made.
    HeldWriter writer(fifo, c.text);
    // The timeout only turns a hang into a failure; nothing here is timed.
    const Result r = Run(Headless("--seed 3 --frames 100 --input '" + fifo.string() + "'"), "timeout 60");
    EXPECT_EQ(r.status, c.status) << r.output;
    if (c.status == 0) {
      // The dump was asked for at frame 2, before the quit at frame 3.
      EXPECT_EQ(nlohmann::json::parse(ReadText(dump))["frame"], 2);
    } else {
      EXPECT_EQ(FirstLine(r.output).rfind(fifo.string() + c.says, 0), 0u) << r.output;
    }
  }
}

TEST_F(RunnerTest, EndlessOrEndingScriptsThatAreNoFiles) {
  // /dev/zero is one endless line of NUL bytes.
  const Result zero = Run(Headless("--frames 5 --input /dev/zero"), "timeout 60");
  // The input has neither a newline nor an end, so the run can be refused only by stopping at the
  // length limit.
  EXPECT_EQ(zero.status, 2) << zero.output;
  EXPECT_EQ(FirstLine(zero.output).rfind("/dev/zero:1: line is longer than 8192 bytes: '\\x00\\x00", 0), 0u)
      << zero.output.substr(0, 200);
  // The quoted line is cut short and its NUL bytes are escaped, so even this input gives one line
  // of output.
  EXPECT_EQ(std::count(zero.output.begin(), zero.output.end(), '\n'), 1);
  // A pipe that ends works as a file does.
  const fs::path dump = File("ended.json");
  // Here the environment argument is the left side of a pipe: printf writes two script lines and
  // exits, which gives the reader its end of file.
  const Result ended =
      Run(Headless("--seed 3 --frames 10 --input /dev/stdin --dump-state '" + dump.string() + "'"),
          "printf '1 tap\\n4 back\\n' | ");
  EXPECT_EQ(ended.status, 0) << ended.output;
  // Frames count from 0, so the last of ten is 9.
  EXPECT_EQ(nlohmann::json::parse(ReadText(dump))["frame"], 9);
}

// In a window without a sound card (ALSA told to use one that is not there), the game's one
// warning is all the terminal gets; --verbose lets ALSA's own lines through as well.
TEST_F(RunnerTest, WithoutASoundCardTheWindowSaysOneLineUnlessVerbose) {
  // The shell's status is nonzero when the tool is not found, and the test is then skipped rather
  // than failed.
  if (std::system("command -v xvfb-run > /dev/null") != 0) GTEST_SKIP() << "no xvfb-run (scripts/setup.sh installs it)";
  // The window run has no --frames, so the script's quit is what ends it.
  const std::string script = Write("quit.txt", "20 quit\n");
  const std::string arguments = "--data-dir '" + File("data").string() + "' --cache-dir '" + File("cache").string() +
                                "' --input '" + script + "'";
  // The timeout only turns a hang into a failure.
  const std::string environment = "timeout 120 xvfb-run -a env SDL_AUDIODRIVER=alsa ALSA_CARD=ovalith-no-such-card";
  const Result quiet = Run(arguments, environment);
  EXPECT_EQ(quiet.status, 0) << quiet.output;
  EXPECT_EQ(quiet.output.find("ALSA lib"), std::string::npos) << quiet.output;
  EXPECT_EQ(quiet.output.find("XDG_RUNTIME_DIR"), std::string::npos) << quiet.output;
  // The warning has to come first here; in the verbose run below it may stand anywhere, as ALSA's
  // lines can come before it.
  EXPECT_EQ(FirstLine(quiet.output).rfind("[warning] no sound: ", 0), 0u) << quiet.output;

  const Result verbose = Run("--verbose " + arguments, environment);
  EXPECT_EQ(verbose.status, 0) << verbose.output;
  EXPECT_NE(verbose.output.find("ALSA lib"), std::string::npos) << verbose.output;
  EXPECT_NE(verbose.output.find("[warning] no sound: "), std::string::npos) << verbose.output;
}

TEST_F(RunnerTest, HelpAndVersion) {
  // Help is asked for, so the status is 0, unlike the usage text printed after a bad option.
  const Result help = Run("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("--dump-state"), std::string::npos);
  const Result version = Run("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(FirstLine(version.output), std::string("ovalith ") + OVALITH_VERSION);
}

TEST_F(RunnerTest, WithoutADisplayTheWindowSuggestsHeadless) {
  // Both display variables are removed, so the result does not depend on whether the tests are
  // started from a desktop.
  const Result r = Run("--data-dir '" + dir.Path().string() + "'", "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("--headless"), std::string::npos) << r.output;
  EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
}

TEST_F(RunnerTest, BadScriptLinesStopTheRunBeforeTheFirstFrame) {
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {"0 tap\nx tap\n", ":2: 'x' is not a frame number"},
      {"-5 tap\n", ":1: '-5' is not a frame number"},
      {"# a comment\n\n5 jump\n", ":3: unknown action 'jump'"},
      {"1 tap 10\n", ":1: tap takes no arguments or X Y"},
      {"1 press nothingHere\n", ":1: no control named 'nothingHere'"},
      {"1 dump\n", ":1: dump wants one file name"},
      {"3\n", ":1: missing action"},
      {"1 tap nan nan\n", ":1: tap wants two pixel coordinates, got 'nan nan'"},
      {"1 tap inf inf\n", ":1: tap wants two pixel coordinates, got 'inf inf'"},
      {"1 tap 100 100\n2 tap 540 100\n", ":2: tap at 540 100 is off the 540x960 screen"},
      {"1 tap 10 960\n", ":1: tap at 10 960 is off the 540x960 screen"},
      {std::string("1 ta\0p\n", 7), ":1: unknown action 'ta\\x00p' (tap, back, press, type, key, dump, screenshot, quit)"},
      {std::string("1 dump a\0b\n", 11), ":1: dump wants a file name without a NUL byte, got 'a\\x00b'"},
      {"0 press leaderboardNameField\n1 type\n", ":2: type wants the text to type"},
      {"1 key escape\n", ":1: key wants enter or backspace"},
  };
  // Numbers the script files, so each case has its own and the expected message can begin with
  // that path.
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string script = Write("bad" + std::to_string(i++) + ".txt", c.text);
    const Result r = Run(Headless("--frames 5 --dump-state '" + File("never.json").string() + "' --input '" + script + "'"));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(FirstLine(r.output).rfind(script + c.message, 0), 0u) << r.output;
    // The dump is written at the end of a run, so its absence shows that the script was refused as
    // a whole, even where an earlier line was good.
    EXPECT_FALSE(fs::exists(File("never.json"))) << "no frame ran";
  }
}

TEST_F(RunnerTest, SameSeedAndStepGiveTheSameRun) {
  const std::string script = Write("play.txt", "1 press playButton\n90 tap\n200 tap 300 400\n240 back\n300 dump " +
                                                   File("mid.json").string() + "\n");
  std::string dumps[2];
  std::string shots[2];
  for (int run = 0; run < 2; ++run) {
    // The first run's saves would give the second a different start.
    fs::remove_all(dir.Path() / "data");
    const std::string dump = File("run" + std::to_string(run) + ".json").string();
    const std::string shot = File("run" + std::to_string(run) + ".png").string();
    const Result r = Run(Headless("--seed 42 --fixed-dt 0.0166667 --frames 420 --input '" + script +
                                  "' --dump-state '" + dump + "' --screenshot '" + shot + "'"));
    ASSERT_EQ(r.status, 0) << r.output;
    dumps[run] = ReadText(dump);
    shots[run] = ReadText(shot);
  }
  // Two empty files would be equal as well, so the comparison needs this first.
  EXPECT_FALSE(dumps[0].empty());
  EXPECT_EQ(dumps[0], dumps[1]);
  EXPECT_FALSE(shots[0].empty());
  // Compares the encoded image files byte for byte, not just how they look.
  EXPECT_EQ(shots[0], shots[1]);
  EXPECT_TRUE(fs::exists(File("mid.json")));
}

TEST_F(RunnerTest, TheMonkeyRepeatsWithItsSeedAndTheChecksSumUpTheRun) {
  std::string dumps[2];
  std::string summaries[2];
  for (int run = 0; run < 2; ++run) {
    fs::remove_all(dir.Path() / "data");
    const std::string dump = File("monkey" + std::to_string(run) + ".json").string();
    // 1500 steps of 0.1 s are 150 seconds of game time, played on a small screen to keep the run
    // cheap. At 30 events a second there is time for whole rounds.
    const Result r = Run(Headless("--size 90x160 --seed 5 --fixed-dt 0.1 --frames 1500 --monkey 30 --check-invariants "
                                  "--dump-state '" + dump + "'"));
    ASSERT_EQ(r.status, 0) << r.output;
    dumps[run] = ReadText(dump);
    // All but the memory, which the allocator decides.
    summaries[run] = FirstLine(r.output).substr(0, FirstLine(r.output).find(", peak memory"));
  }
  EXPECT_EQ(dumps[0], dumps[1]);
  EXPECT_EQ(summaries[0], summaries[1]);
  // "invariants held: frames F, rounds R, highest score S, pool copies P, peak memory M KiB"
  EXPECT_EQ(summaries[0].rfind("invariants held: frames ", 0), 0u) << summaries[0];
  // A run that finished no round would hold the invariants without having tried much of the game.
  EXPECT_EQ(summaries[0].find("rounds 0,"), std::string::npos) << "the monkey ends rounds: " << summaries[0];
}

TEST_F(RunnerTest, TheDumpHoldsTheBoardAndQuitEndsTheRun) {
  // The script dumps at frame 10 and quits at 25, well before the 100 frames allowed, so the final
  // dump tells which of the two ended the run.
  const std::string script = Write("q.txt", "10 dump " + File("ten.json").string() + "\n25 quit\n");
  const Result r = Run(Headless("--seed 3 --frames 100 --input '" + script + "' --dump-state '" + File("end.json").string() + "'"));
  ASSERT_EQ(r.status, 0) << r.output;
  const auto ten = nlohmann::json::parse(ReadText(File("ten.json")));
  const auto end = nlohmann::json::parse(ReadText(File("end.json")));
  EXPECT_EQ(ten["frame"], 10);
  EXPECT_EQ(end["frame"], 25) << "the run ended after the quit frame";
  EXPECT_EQ(ten["rings"].size(), 10u);
  EXPECT_EQ(ten["rings"][9]["name"], "CIRCLE :: 9");
  EXPECT_TRUE(ten["rings"][9]["active"].get<bool>());
  // On the menu the last slot's ring is active while the one before it is not, and the arc hangs
  // on the last.
  EXPECT_FALSE(ten["rings"][8]["active"].get<bool>());
  EXPECT_FLOAT_EQ(ten["arc"]["endAngle"].get<float>(), 80.0f);
  EXPECT_EQ(ten["arc"]["parent"], "CIRCLE :: 9");
  EXPECT_TRUE(ten["screens"]["mainMenu"].get<bool>());
  EXPECT_EQ(ten["pool"]["Circle"]["copies"], 10);
  EXPECT_EQ(ten["prefs"]["sound"], 1);
  for (const char* key : {"controller", "flying", "theme", "camera", "score", "texts", "audio", "controls"})
    EXPECT_TRUE(ten.contains(key)) << key;
  // The range is half-open: a full turn is written as 0, not 360.
  const float rotation = ten["rings"][9]["rotation"].get<float>();
  EXPECT_GE(rotation, 0.0f);
  EXPECT_LT(rotation, 360.0f);
  EXPECT_TRUE(ten["controls"]["playButton"]["active"].get<bool>());
}

TEST_F(RunnerTest, AutoplayNeverCutsAndNeverMisses) {
  const Result r = Run(Headless("--seed 11 --frames 2400 --autoplay --dump-state '" + File("auto.json").string() + "'"));
  ASSERT_EQ(r.status, 0) << r.output;
  const auto d = nlohmann::json::parse(ReadText(File("auto.json")));
  EXPECT_FALSE(d["controller"]["hadGameOver"].get<bool>());
  // A run that stalled would also have no game over, so the score must show that rounds were
  // really played.
  EXPECT_GT(d["score"]["CurrentScore"].get<int>(), 15);
  for (const auto& entry : d["audio"]["log"]) EXPECT_NE(entry[1], "PlayCircleMoved") << "a cut or a miss";
  // 80 is the arc's uncut width, the same as in the dump taken on the menu, so no tap has narrowed
  // it.
  EXPECT_FLOAT_EQ(d["arc"]["endAngle"].get<float>(), 80.0f);
}

// Headless, only the frames something reads are drawn. Whatever is read must be what drawing
// every frame gives: the script's screenshots (mid-tween, mid-flight), the last frame, and the
// screen a share capture reads at the end of its frame.
TEST_F(RunnerTest, FramesDrawnOnlyWhenReadLookTheSameAsWhenEveryFrameIsDrawn) {
  // Seed 48: the board opens until about frame 110; the taps at 150 and 230 cut a piece that
  // flies for some twenty frames; the tap at 300 misses, and by 600 the menu offers the share.
  const std::string script = Write("shots.txt",
                                   "1 press playButton\n90 tap\n100 screenshot SHOT/tween.png\n150 tap\n"
                                   "158 screenshot SHOT/flight1.png\n158 dump SHOT/flight1.json\n230 tap\n"
                                   "240 screenshot SHOT/flight2.png\n300 tap\n600 press shareButton\n");
  // The first four are written to the run's own folder; the share's picture goes to the cache
  // folder and is picked up there below.
  const std::string names[] = {"tween.png", "flight1.png", "flight2.png", "last.png", "screenshot.jpg"};
  std::map<std::string, std::string> files[2];
  // Plays the same seed and script twice, first drawing only what is read and then with
  // --draw-every-frame, and keeps the files of both for the comparison.
  for (int every = 0; every < 2; ++every) {
    SCOPED_TRACE(every != 0 ? "every frame drawn" : "only frames read drawn");
    fs::remove_all(dir.Path() / "data");
    fs::remove_all(dir.Path() / "cache");
    const fs::path shots = dir.Path() / ("shots" + std::to_string(every));
    fs::create_directories(shots);
    std::string text = ReadText(script);
    // Each search starts again from the beginning, so the loop ends only because the inserted path
    // does not contain SHOT. The case matters: the folder is named "shots" in small letters.
    for (std::size_t at = text.find("SHOT"); at != std::string::npos; at = text.find("SHOT"))
      text.replace(at, 4, shots.string());
    const std::string thisScript = Write("shots" + std::to_string(every) + ".txt", text);
    const Result r = Run(Headless("--seed 48 --frames 620 --input '" + thisScript + "' --screenshot '" +
                                  (shots / "last.png").string() + "'" + (every != 0 ? " --draw-every-frame" : "")));
    ASSERT_EQ(r.status, 0) << r.output;
    const auto flight = nlohmann::json::parse(ReadText(shots / "flight1.json"));
    // Guards the choice of frame: with no piece in the air, the screenshot at 158 would no longer
    // test drawing in mid-flight.
    EXPECT_EQ(flight["flying"].size(), 1u) << "frame 158 is no longer mid-flight; pick another";
    for (const std::string& name : names) {
      const fs::path file = name == "screenshot.jpg" ? dir.Path() / "cache" / name : shots / name;
      files[every][name] = ReadText(file);
      EXPECT_FALSE(files[every][name].empty()) << file;
    }
  }
  // Compares inside EXPECT_TRUE so that a failure prints the name and not two binary files.
  for (const std::string& name : names) EXPECT_TRUE(files[0][name] == files[1][name]) << name << " differs";
  // Equal files would prove little if the screenshots showed the same picture at different
  // moments.
  EXPECT_NE(files[0]["tween.png"], files[0]["flight1.png"]);
}

}  // namespace
}  // namespace ovl::test
