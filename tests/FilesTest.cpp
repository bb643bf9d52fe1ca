/*
 * Checks whole-file writing, reading and setting aside against real files in a temporary folder
 * that each test has to itself. A write goes first to a neighbour named with ".tmp" and then takes
 * the target's place by a rename, so the tests look at both names afterwards. A switch stops a
 * write just before that rename, which leaves the disk as a crash would. Failures come back as a
 * false or empty result with a message in the error string.
 */
#include "engine/Files.h"

#include <gtest/gtest.h>

#include "tests/TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using ovl::test::ReadText;
using ovl::test::WriteText;

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = dir.Path();
  }
  // The switch outlives the fixture; left on, it would make the next test's writes fail.
  void TearDown() override {
    ovl::testing::SetFailBeforeRename(false);
  }
  ovl::test::TempDir dir;
  fs::path root;
};

TEST_F(FilesTest, WriteCreatesMissingFoldersAndReadsBackEveryByte) {
  const fs::path path = root / "saves" / "deep" / "info.dat";
  // Bytes that careless handling would damage: a zero ends a C string, 0x0A and 0x0D can be
  // translated in text mode, and 0x80 and 0xFF are negative as signed chars.
  const std::vector<std::uint8_t> bytes{0x00, 0xFF, 0x0A, 0x0D, 0x00, 0x7F, 0x80};

  std::string error;
  ASSERT_TRUE(ovl::WriteFileAtomic(path, bytes, &error)) << error;

  const auto read = ovl::ReadFileBytes(path, &error);
  ASSERT_TRUE(read.has_value()) << error;
  EXPECT_EQ(*read, bytes);
  EXPECT_FALSE(fs::exists(root / "saves" / "deep" / "info.dat.tmp"));
}

TEST_F(FilesTest, WriteReplacesOldContentWholeEvenOverALongerLeftoverTemp) {
  const fs::path path = root / "prefs.json";
  WriteText(path, "the old and much longer content");
  // If the leftover were opened without being cut to zero length, "new" would be followed by the
  // tail of this text.
  WriteText(root / "prefs.json.tmp", "a leftover from a crash, longer than the new text");

  std::string error;
  ASSERT_TRUE(ovl::WriteFileAtomic(path, std::string_view("new"), &error)) << error;

  EXPECT_EQ(ReadText(path), "new");
  EXPECT_FALSE(fs::exists(root / "prefs.json.tmp"));
}

TEST_F(FilesTest, WriteInterruptedBeforeRenameKeepsOldFileAndNextWriteSucceeds) {
  const fs::path path = root / "info.dat";
  ASSERT_TRUE(ovl::WriteFileAtomic(path, std::string_view("old record")));

  ovl::testing::SetFailBeforeRename(true);
  std::string error;
  EXPECT_FALSE(ovl::WriteFileAtomic(path, std::string_view("new record, never renamed"), &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(ReadText(path), "old record");
  // The temp file stays behind exactly as a crash would leave it.
  EXPECT_EQ(ReadText(root / "info.dat.tmp"), "new record, never renamed");

  ovl::testing::SetFailBeforeRename(false);
  // Cleared so that a message printed below belongs to this write and not to the failed one. The
  // stale temporary file is still there, and this write has to replace it.
  error.clear();
  ASSERT_TRUE(ovl::WriteFileAtomic(path, std::string_view("newer"), &error)) << error;
  EXPECT_EQ(ReadText(path), "newer");
  EXPECT_FALSE(fs::exists(root / "info.dat.tmp"));
}

TEST_F(FilesTest, UnwritableTargetsFailWithAnErrorAndLeaveThingsAsTheyWere) {
  // Checks that do not depend on permissions, so they hold when the tests run as root too.
  WriteText(root / "plain-file", "not a folder");
  fs::create_directory(root / "a-folder");
  const fs::path targets[] = {
      root / "plain-file" / "info.dat",         // parent is a regular file
      root / "plain-file" / "sub" / "info.dat",  // a missing folder cannot be created under a file
      root / "a-folder",                        // the target itself is a folder
  };
  for (const fs::path& target : targets) {
    SCOPED_TRACE(target.string());
    std::string error;
    EXPECT_FALSE(ovl::WriteFileAtomic(target, std::string_view("data"), &error));
    EXPECT_FALSE(error.empty());
  }
  EXPECT_EQ(ReadText(root / "plain-file"), "not a folder");
  EXPECT_TRUE(fs::is_directory(root / "a-folder"));
  EXPECT_TRUE(fs::is_empty(root / "a-folder"));
  // A refused write must not leave its temporary file beside the folder either.
  EXPECT_FALSE(fs::exists(root / "a-folder.tmp"));
}

TEST_F(FilesTest, ReadingAMissingFileOrAFolderGivesNothingWithAnError) {
  fs::create_directory(root / "a-folder");
  // The folder is a case of its own because on Linux it can be opened for reading and fails only
  // at the read itself.
  for (const fs::path& path : {root / "missing.dat", root / "a-folder"}) {
    SCOPED_TRACE(path.string());
    std::string error;
    EXPECT_FALSE(ovl::ReadFileBytes(path, &error).has_value());
    // The message has to carry the path, so that a log line alone tells which file failed.
    EXPECT_NE(error.find(path.string()), std::string::npos) << error;
  }
}

TEST_F(FilesTest, ReadingAnEmptyFileGivesNoBytesRatherThanFailure) {
  WriteText(root / "empty.dat", "");
  const auto read = ovl::ReadFileBytes(root / "empty.dat");
  // Success is told by the optional holding a value, not by its size: an empty file gives an empty
  // vector, a failed read gives no value.
  ASSERT_TRUE(read.has_value());
  EXPECT_TRUE(read->empty());
}

TEST_F(FilesTest, MoveAsideReplacesAnOlderBadFile) {
  const fs::path path = root / "info.dat";
  WriteText(path, "damaged again");
  // The name is already taken, so the move has to overwrite it; only the latest damaged file is
  // kept.
  WriteText(root / "info.dat.bad", "damaged long ago");

  std::string error;
  ASSERT_TRUE(ovl::MoveAside(path, ".bad", &error)) << error;

  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(ReadText(root / "info.dat.bad"), "damaged again");
}

TEST_F(FilesTest, MoveAsideOfAMissingFileFails) {
  std::string error;
  EXPECT_FALSE(ovl::MoveAside(root / "missing.dat", ".bad", &error));
  EXPECT_FALSE(error.empty());
  // A failed move must not leave an empty file under the new name.
  EXPECT_FALSE(fs::exists(root / "missing.dat.bad"));
}

}  // namespace
