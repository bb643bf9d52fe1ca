/*
 * Tests the integer settings store by its effects: the values it returns, the JSON file it leaves
 * on disk and the lines it logs. Most tests prepare a file, call Load, perhaps change a value and
 * Flush, then check the file or read it through a second store. What Load finds decides what Flush
 * may do later: a missing or damaged file leads to a fresh one, but a file that could not be read
 * or moved aside is never written over. The fixture redirects the log into a list, so tests can
 * require silence or exactly one error.
 */
#include "engine/Prefs.h"

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <functional>
#include <vector>

#include <sys/stat.h>

#include "engine/Files.h"
#include "engine/Log.h"

namespace fs = std::filesystem;

namespace {

using ovl::test::ReadText;
using ovl::test::WriteText;

// Holds its own copy of the text, because the sink receives only a view.
struct LogLine {
  ovl::LogLevel level;
  std::string message;
};

class PrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = dir.Path();
    file = root / "prefs.json";
    // The sink points at this fixture, so TearDown has to take it out before the fixture is
    // destroyed.
    previousSink = ovl::Log::SetSink([this](ovl::LogLevel level, std::string_view message, const ovl::GameObject*) {
      lines.push_back({level, std::string(message)});
    });
  }
  void TearDown() override {
    ovl::Log::SetSink(std::move(previousSink));
    // The faults are process-wide and would otherwise reach the next test if this one stopped
    // early.
    ovl::testing::SetReadFault({}, 0);
    ovl::testing::SetMoveAsideFault(0);
  }

  int ErrorCount() const {
    int count = 0;
    for (const LogLine& line : lines) count += line.level == ovl::LogLevel::Error ? 1 : 0;
    return count;
  }

  ovl::test::TempDir dir;
  fs::path root;
  fs::path file;
  std::vector<LogLine> lines;
  ovl::Log::Sink previousSink;
};

TEST_F(PrefsTest, ValuesSurviveFlushAndLoad) {
  ovl::Prefs written(file);
  written.SetInt("sound", 1);
  written.SetInt("best", INT_MAX);
  written.SetInt("offset", INT_MIN);
  written.SetInt("zero", 0);
  written.SetInt("sound", 0);  // the later value wins
  ASSERT_TRUE(written.Flush());

  // A second store on the same path has nothing in memory, so what it returns must have come from
  // the file.
  ovl::Prefs read(file);
  read.Load();
  EXPECT_EQ(read.Values(), written.Values());
  // The default 7 equals none of the stored values, so a lost key cannot pass for a stored one.
  EXPECT_EQ(read.GetInt("sound", 7), 0);
  EXPECT_EQ(read.GetInt("best", 7), INT_MAX);
  EXPECT_EQ(read.GetInt("offset", 7), INT_MIN);
  EXPECT_TRUE(lines.empty());
}

TEST_F(PrefsTest, FileIsAPrettyJsonObjectWithSortedKeys) {
  ovl::Prefs prefs(file);
  prefs.SetInt("zeta", 1);
  prefs.SetInt("alpha", 2);
  prefs.SetInt("mid", 3);
  ASSERT_TRUE(prefs.Flush());

  const std::string text = ReadText(file);
  // The keys were set as zeta, alpha, mid, so the order in the file comes from sorting and not
  // from insertion. The text also fixes the two-space indent and the final newline.
  EXPECT_EQ(text, "{\n  \"alpha\": 2,\n  \"mid\": 3,\n  \"zeta\": 1\n}\n");
}

// The file's inode: each write makes a new file and renames it over the old one.
ino_t InodeOf(const fs::path& path) {
  struct stat info {};
  // 0 stands for a file that cannot be examined.
  return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST_F(PrefsTest, UnchangedValuesAreNotWrittenAgainButAChangeOrAMissingFileIs) {
  // Compact on purpose: Flush writes an indented form, so a needless rewrite would change the text
  // as well as the inode.
  WriteText(file, "{\"sound\": 1}");
  const ino_t first = InodeOf(file);
  ovl::Prefs prefs(file);
  prefs.Load();
  ASSERT_TRUE(prefs.Flush());
  EXPECT_EQ(InodeOf(file), first) << "a flush of the values just read rewrote the file";
  EXPECT_EQ(ReadText(file), "{\"sound\": 1}");

  // The comparison is by value, so calling SetInt does not by itself cause a write.
  prefs.SetInt("sound", 1);  // set to what it already is
  ASSERT_TRUE(prefs.Flush());
  EXPECT_EQ(InodeOf(file), first);

  prefs.SetInt("sound", 0);
  ASSERT_TRUE(prefs.Flush());
  EXPECT_EQ(ReadText(file), "{\n  \"sound\": 0\n}\n");
  const ino_t written = InodeOf(file);
  ASSERT_TRUE(prefs.Flush());
  EXPECT_EQ(InodeOf(file), written) << "a second flush with nothing changed wrote again";

  // Nothing has changed in memory, so Flush must also look at whether the file is still there.
  fs::remove(file);
  ASSERT_TRUE(prefs.Flush());
  EXPECT_EQ(ReadText(file), "{\n  \"sound\": 0\n}\n") << "a file gone since the last write is written again";

  // A store whose file was missing at load writes even values it never changed.
  const fs::path other = root / "other.json";
  ovl::Prefs empty(other);
  empty.Load();
  ASSERT_TRUE(empty.Flush());
  EXPECT_EQ(ReadText(other), "{}\n");
  EXPECT_TRUE(lines.empty());
}

TEST_F(PrefsTest, MissingFileGivesDefaultsSilently) {
  ovl::Prefs prefs(file);
  prefs.Load();
  EXPECT_FALSE(prefs.HasKey("sound"));
  EXPECT_EQ(prefs.GetInt("sound", 42), 42);
  EXPECT_TRUE(lines.empty());
  // Load alone never creates the file; only a Flush does.
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(PrefsTest, DeletedKeyFallsBackToDefaultAndLeavesTheFile) {
  ovl::Prefs prefs(file);
  prefs.SetInt("sound", 3);
  prefs.SetInt("music", 4);
  EXPECT_TRUE(prefs.HasKey("sound"));
  prefs.DeleteKey("sound");
  // Deleting a key that was never set is allowed and does nothing.
  prefs.DeleteKey("never-set");
  EXPECT_FALSE(prefs.HasKey("sound"));
  EXPECT_EQ(prefs.GetInt("sound", -1), -1);
  ASSERT_TRUE(prefs.Flush());

  ovl::Prefs read(file);
  read.Load();
  EXPECT_FALSE(read.HasKey("sound"));
  EXPECT_EQ(read.GetInt("music", -1), 4);
}

TEST_F(PrefsTest, EdgesOfTheIntRangeLoad) {
  // Both ends of the int range are accepted; the damaged cases below include 2147483648 and
  // -2147483649, one step beyond each.
  WriteText(file, R"({"low": -2147483648, "high": 2147483647, "neg": -1})");
  ovl::Prefs prefs(file);
  prefs.Load();
  EXPECT_EQ(prefs.GetInt("low", 0), INT_MIN);
  EXPECT_EQ(prefs.GetInt("high", 0), INT_MAX);
  EXPECT_EQ(prefs.GetInt("neg", 0), -1);
  EXPECT_TRUE(lines.empty());
}

struct DamagedCase {
  const char* name;
  const char* text;
};

// One bad value condemns the whole file: in the fraction case "sound": 1 is fine by itself, yet it
// is dropped along with "music": 1.5.
TEST_F(PrefsTest, DamagedFileIsMovedAsideUnderAFreeNameWithOneErrorAndDefaultsAreUsed) {
  const DamagedCase cases[] = {
      {"empty file", ""},
      {"not json", "sound=1"},
      {"cut short", R"({"sound": 1, "music")"},
      {"array", "[1, 2]"},
      {"bare number", "3"},
      {"fraction", R"({"sound": 1, "music": 1.5})"},
      {"string value", R"({"sound": "1"})"},
      {"boolean value", R"({"sound": true})"},
      {"null value", R"({"sound": null})"},
      {"nested object", R"({"sound": {"on": 1}})"},
      {"above int range", R"({"sound": 2147483648})"},
      {"below int range", R"({"sound": -2147483649})"},
      {"huge unsigned", R"({"sound": 18446744073709551615})"},
  };
  for (const DamagedCase& damaged : cases) {
    SCOPED_TRACE(damaged.name);
    lines.clear();
    // Every case needs .bad taken and .bad.1 free, so the file moved there by the case before is
    // removed first.
    fs::remove(root / "prefs.json.bad.1");
    WriteText(file, damaged.text);
    WriteText(root / "prefs.json.bad", "an older damaged file");

    ovl::Prefs prefs(file);
    // Load replaces the values in memory even when it fails, so the 9 must be gone and the default
    // 5 returned.
    prefs.SetInt("sound", 9);  // a value from before the load does not survive it
    prefs.Load();

    EXPECT_TRUE(prefs.Values().empty());
    EXPECT_EQ(prefs.GetInt("sound", 5), 5);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(ReadText(root / "prefs.json.bad"), "an older damaged file") << "the first one kept stays";
    EXPECT_EQ(ReadText(root / "prefs.json.bad.1"), damaged.text);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, ovl::LogLevel::Error);
    EXPECT_NE(lines[0].message.find("moved it to '" + (root / "prefs.json.bad.1").string() + "'"), std::string::npos)
        << lines[0].message;
  }
}

// The player's settings may all be in a file the game cannot read today: it is never replaced.
TEST_F(PrefsTest, AFileThatCannotBeReadIsNeverWrittenOver) {
  struct Case {
    const char* what;
    // Puts the obstacle in place; runs after the path has been cleared.
    std::function<void()> make;
    // Tells whether the obstacle is still as make left it.
    std::function<bool()> unchanged;
  } cases[] = {
      // Root reads a file of mode 0000, so the permission and disk faults are injected.
      {"no permission (injected)",
       [&] {
         WriteText(file, R"({"sound": 0})");
         ovl::testing::SetReadFault(file, EACCES);
       },
       [&] { return ReadText(file) == R"({"sound": 0})"; }},
      {"read error (injected)",
       [&] {
         WriteText(file, R"({"sound": 0})");
         ovl::testing::SetReadFault(file, EIO);
       },
       [&] { return ReadText(file) == R"({"sound": 0})"; }},
      {"a folder in its place", [&] { fs::create_directory(file); }, [&] { return fs::is_directory(file); }},
      {"a pipe in its place", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0); },
       [&] { return fs::status(file).type() == fs::file_type::fifo; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lines.clear();
    // remove_all copes with whatever the last case left: a file, a folder, a pipe or nothing.
    fs::remove_all(file);
    c.make();

    ovl::Prefs prefs(file);
    prefs.Load();
    EXPECT_EQ(prefs.GetInt("sound", 1), 1) << "defaults";
    // The injected cases store 0, so this is a real change and Flush has a reason to write, yet it
    // must still refuse.
    prefs.SetInt("sound", 1);
    EXPECT_FALSE(prefs.Flush());
    // The second call shows that the refusal lasts and adds no further log line.
    EXPECT_FALSE(prefs.Flush());
    ovl::testing::SetReadFault({}, 0);

    EXPECT_TRUE(c.unchanged());
    // Unreadable is not the same as damaged: the content may be good, so the file is not moved
    // aside either.
    EXPECT_FALSE(fs::exists(root / "prefs.json.bad"));
    EXPECT_FALSE(fs::exists(root / "prefs.json.tmp"));
    ASSERT_EQ(lines.size(), 1u) << "said once, at the load";
    EXPECT_EQ(lines[0].level, ovl::LogLevel::Error);
    EXPECT_NE(lines[0].message.find(file.string()), std::string::npos) << lines[0].message;
    EXPECT_NE(lines[0].message.find("left as it is"), std::string::npos) << lines[0].message;
  }
}

TEST_F(PrefsTest, ADamagedFileThatCannotBeMovedAsideIsLeftAndSaysSo) {
  WriteText(file, "sound=0");
  ovl::testing::SetMoveAsideFault(EROFS);
  ovl::Prefs prefs(file);
  prefs.Load();
  // The fault is off before the Flush, so the refusal below comes from what Load remembered and
  // not from the hook.
  ovl::testing::SetMoveAsideFault(0);
  prefs.SetInt("sound", 1);
  EXPECT_FALSE(prefs.Flush());

  EXPECT_EQ(ReadText(file), "sound=0");
  EXPECT_FALSE(fs::exists(root / "prefs.json.bad"));
  ASSERT_EQ(lines.size(), 1u);
  // The log must not claim a move that did not happen, as the player would look for a file that is
  // not there.
  EXPECT_EQ(lines[0].message.find("moved"), std::string::npos) << "it was not: " << lines[0].message;
  EXPECT_NE(lines[0].message.find(std::strerror(EROFS)), std::string::npos) << lines[0].message;
}

TEST_F(PrefsTest, StoreStillWorksAfterADamagedFile) {
  WriteText(file, "garbage");
  ovl::Prefs prefs(file);
  prefs.Load();
  prefs.SetInt("sound", 1);
  // Here the damaged file did get moved, which frees the name, so writing is allowed again.
  ASSERT_TRUE(prefs.Flush());

  ovl::Prefs read(file);
  read.Load();
  EXPECT_EQ(read.GetInt("sound", 0), 1);
  // The single error is from the first load; the second one finds a good file and stays silent.
  EXPECT_EQ(ErrorCount(), 1);
}

TEST_F(PrefsTest, FailedFlushLogsAnErrorAndKeepsTheValues) {
  WriteText(root / "plain-file", "");
  // The parent is a regular file, so no folder can be made there and the write fails even when the
  // tests run as root.
  ovl::Prefs prefs(root / "plain-file" / "prefs.json");
  prefs.SetInt("sound", 1);

  EXPECT_FALSE(prefs.Flush());
  EXPECT_EQ(ErrorCount(), 1);
  // A failed write leaves the values in memory, so the game can go on with them.
  EXPECT_EQ(prefs.GetInt("sound", 0), 1);
}

}  // namespace
