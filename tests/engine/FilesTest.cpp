/*
 * Exercises the engine's file functions on a real temporary folder: atomic writes, reads that
 * refuse anything but a regular file within a size limit, and moving a bad file aside. The tests
 * set up files, folders, links or pipes, call one of these functions, then check both the returned
 * result and what is left on disk. Failures that are hard to cause for real, such as a disk error
 * or a crash before the rename, are switched on through ovl::testing hooks. Those settings are
 * shared by the whole process, so they must be off again before another test runs.
 */
#include "engine/Files.h"

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

using ovl::test::ReadText;
using ovl::test::WriteText;

// GoogleTest builds a new fixture object for each test, so no test sees files another one made.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = dir.Path();
  }
  void TearDown() override {
    // Resetting here covers a test stopped half-way by a failed ASSERT: TearDown still runs, while
    // the reset calls in the test's own body would be skipped.
    ovl::testing::SetFailBeforeRename(false);
    ovl::testing::SetReadFault({}, 0);
    ovl::testing::SetMoveAsideFault(0);
  }
  ovl::test::TempDir dir;
  fs::path root;
};

TEST_F(FilesTest, WriteCreatesMissingFoldersAndReadsBackEveryByte) {
  const fs::path path = root / "saves" / "deep" / "info.dat";
  // Bytes that a text-minded write or read would spoil: a zero ends a C string, 0x0A and 0x0D
  // would show newline translation, and 0x80 and 0xFF have the top bit set.
  const std::vector<std::uint8_t> bytes{0x00, 0xFF, 0x0A, 0x0D, 0x00, 0x7F, 0x80};

  const ovl::Status written = ovl::WriteFileAtomic(path, bytes);
  // ASSERT rather than EXPECT, because the read below means nothing without a written file.
  ASSERT_TRUE(written) << written.Error();

  const auto read = ovl::ReadFileBytes(path);
  ASSERT_TRUE(read) << read.Error();
  EXPECT_EQ(*read, bytes);
  EXPECT_FALSE(fs::exists(root / "saves" / "deep" / "info.dat.tmp"));
}

// The temporary files beside a file: NAME.tmp, or NAME.XXXXXXXX.tmp, by name.
std::vector<std::string> TempsOf(const fs::path& file) {
  std::vector<std::string> out;
  const std::string prefix = file.filename().string() + ".";
  // The iterator gives entries in no fixed order, so the callers compare lists of at most one
  // name.
  for (const auto& e : fs::directory_iterator(file.parent_path())) {
    const std::string name = e.path().filename().string();
    // The prefix and the suffix may share a dot: for info.dat, the name info.dat.tmp starts with
    // "info.dat." and ends with ".tmp", so the short form matches as well as the one with eight
    // characters in the middle. The file itself lacks the second dot and is never listed.
    if (name.starts_with(prefix) && name.ends_with(".tmp")) out.push_back(name);
  }
  return out;
}

TEST_F(FilesTest, WriteReplacesOldContentWholeEvenOverALongerLeftoverTemp) {
  const fs::path path = root / "prefs.json";
  WriteText(path, "the old and much longer content");
  // Longer than the new text on purpose: if the write reused this file without cutting it, the
  // tail would be renamed into prefs.json along with "new".
  const std::string leftover = "a leftover from a crash, longer than the new text";
  WriteText(root / "prefs.json.tmp", leftover);

  const ovl::Status written = ovl::WriteFileAtomic(path, std::string_view("new"));
  ASSERT_TRUE(written) << written.Error();

  EXPECT_EQ(ReadText(path), "new");
  // The write never opens what holds a name already; the clean-up at start removes it.
  EXPECT_EQ(ReadText(root / "prefs.json.tmp"), leftover);
  EXPECT_EQ(TempsOf(path), std::vector<std::string>{"prefs.json.tmp"});
  // The clean-up takes the names of the real files, not of the temporary ones: given prefs.json it
  // removes prefs.json.tmp.
  const std::string_view names[] = {"prefs.json"};
  ovl::RemoveStaleTemporaryFiles(root, names);
  EXPECT_TRUE(TempsOf(path).empty());
  // The real file's own name is what was passed in, so this makes sure the clean-up did not take
  // it too.
  EXPECT_EQ(ReadText(path), "new");
}

TEST_F(FilesTest, WriteInterruptedBeforeRenameKeepsOldFileAndNextWriteSucceeds) {
  const fs::path path = root / "info.dat";
  ASSERT_TRUE(ovl::WriteFileAtomic(path, std::string_view("old record")));

  // With the hook on, the write fills its temporary file and then reports failure instead of
  // renaming, so the target is never touched.
  ovl::testing::SetFailBeforeRename(true);
  const ovl::Status cut = ovl::WriteFileAtomic(path, std::string_view("new record, never renamed"));
  ASSERT_FALSE(cut);
  EXPECT_FALSE(cut.Error().empty());
  EXPECT_EQ(ReadText(path), "old record");
  // The temp file stays behind exactly as a crash would leave it.
  const std::vector<std::string> left = TempsOf(path);
  // Must stop here on failure, since left[0] is read next.
  ASSERT_EQ(left.size(), 1u);
  // Only the length is compared, because the eight middle characters are not known beforehand: 8
  // for info.dat, 1 dot, 8 characters and 4 for .tmp make 21.
  EXPECT_EQ(left[0].size(), std::string("info.dat.01234567.tmp").size()) << left[0];
  EXPECT_EQ(ReadText(root / left[0]), "new record, never renamed");

  // The hook stays on until it is switched off, so without this the next write would fail as well.
  ovl::testing::SetFailBeforeRename(false);
  const ovl::Status written = ovl::WriteFileAtomic(path, std::string_view("newer"));
  ASSERT_TRUE(written) << written.Error();
  EXPECT_EQ(ReadText(path), "newer");
  // The list must equal the one from before: the second write neither reused the abandoned file
  // nor left another next to it.
  EXPECT_EQ(TempsOf(path), left) << "the write leaves nothing of its own behind";
  const std::string_view names[] = {"info.dat"};
  ovl::RemoveStaleTemporaryFiles(root, names);
  EXPECT_TRUE(TempsOf(path).empty());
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
    const ovl::Status written = ovl::WriteFileAtomic(target, std::string_view("data"));
    ASSERT_FALSE(written);
    // The reason is required as well as the failure, since callers show it.
    EXPECT_FALSE(written.Error().empty());
  }
  EXPECT_EQ(ReadText(root / "plain-file"), "not a folder");
  EXPECT_TRUE(fs::is_directory(root / "a-folder"));
  // The write may put its temporary file neither inside the folder that blocks it nor, by the next
  // check, beside it.
  EXPECT_TRUE(fs::is_empty(root / "a-folder"));
  EXPECT_FALSE(fs::exists(root / "a-folder.tmp"));
}

TEST_F(FilesTest, ReadingAMissingFileOrAFolderGivesNothingWithAnError) {
  fs::create_directory(root / "a-folder");
  for (const fs::path& path : {root / "missing.dat", root / "a-folder"}) {
    SCOPED_TRACE(path.string());
    const auto read = ovl::ReadFileBytes(path);
    ASSERT_FALSE(read);
    // The message must hold the full path, so a log line built from it tells which file was meant.
    EXPECT_NE(read.Error().find(path.string()), std::string::npos) << read.Error();
  }
}

TEST_F(FilesTest, ReadingAnEmptyFileGivesNoBytesRatherThanFailure) {
  WriteText(root / "empty.dat", "");
  const auto read = ovl::ReadFileBytes(root / "empty.dat");
  // Success with an empty vector is a different answer from failure, so callers must test the
  // result and not the size.
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->empty());
}

TEST_F(FilesTest, NothingButARegularFileIsEverOpenedForReading) {
  // Opening a pipe for reading would wait for a writer for ever: these must come back at once.
  fs::create_directory(root / "a-folder");
  ASSERT_EQ(::mkfifo((root / "a-pipe").c_str(), 0644), 0);
  fs::create_symlink(root / "a-pipe", root / "link-to-a-pipe");
  // Reading the null device would succeed with no bytes, so without a check of the file type it
  // would pass for an empty file.
  fs::create_symlink("/dev/null", root / "link-to-a-device");
  for (const char* name : {"a-folder", "a-pipe", "link-to-a-pipe", "link-to-a-device"}) {
    SCOPED_TRACE(name);
    const auto read = ovl::ReadRegularFile(root / name);
    ASSERT_FALSE(read);
    // Links are judged by what they lead to: both of these are refused because of their target,
    // while the next test reads a link to a regular file.
    EXPECT_EQ(read.Error().status, ovl::ReadStatus::NotRegularFile);
    // The message names the path as it was asked for, so for a link it is the link's own name and
    // not the target's.
    EXPECT_NE(read.Error().reason.find((root / name).string()), std::string::npos) << read.Error().reason;
  }
  EXPECT_EQ(fs::status(root / "a-pipe").type(), fs::file_type::fifo) << "left where it was";
}

TEST_F(FilesTest, ReadRegularFileTellsMissingTooLargeAndFailedApart) {
  // Five bytes, to try the limit from both sides: a maximum of 5 still reads the file, a maximum
  // of 4 gives TooLarge.
  WriteText(root / "five.dat", "12345");
  fs::create_symlink(root / "five.dat", root / "link-to-five");
  // The link itself exists but its target does not, and this counts as Missing, just as if nothing
  // were there.
  fs::create_symlink(root / "gone", root / "dangling-link");
  // The fault belongs to this one path, so the other cases read normally while it is set.
  ovl::testing::SetReadFault(root / "faulty.dat", EIO);
  WriteText(root / "faulty.dat", "unreadable today");
  struct Case {
    const char* name;
    std::size_t maxBytes;
    std::optional<ovl::ReadStatus> status;  // none: read
    // Compared only when no status is expected; the failing cases leave it empty.
    std::string bytes;
  } cases[] = {
      {"five.dat", 5, std::nullopt, "12345"},
      {"link-to-five", 5, std::nullopt, "12345"},
      {"five.dat", 4, ovl::ReadStatus::TooLarge, ""},
      {"missing.dat", 100, ovl::ReadStatus::Missing, ""},
      {"dangling-link", 100, ovl::ReadStatus::Missing, ""},
      {"five.dat/inside", 100, ovl::ReadStatus::Missing, ""},  // a file where a folder should be
      {"faulty.dat", 100, ovl::ReadStatus::Failed, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " max " + std::to_string(c.maxBytes));
    const auto read = ovl::ReadRegularFile(root / c.name, c.maxBytes);
    if (!c.status) {
      ASSERT_TRUE(read) << read.Error().reason;
      EXPECT_EQ(std::string(read->begin(), read->end()), c.bytes);
    } else {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.Error().status, *c.status) << read.Error().reason;
      EXPECT_FALSE(read.Error().reason.empty());
    }
  }
  // Clearing the fault and reading the same file again shows that the failure came from the hook
  // and not from the file.
  ovl::testing::SetReadFault({}, 0);
  EXPECT_TRUE(ovl::ReadRegularFile(root / "faulty.dat")) << "the fault is gone";
}

TEST_F(FilesTest, MoveAsideNeverReplacesAFileKeptAsideEarlier) {
  // What already holds the names: nothing, an older bad file, a folder, or several of them.
  struct Case {
    const char* what;
    std::vector<std::string> taken;  // names under root, folders end in '/'
    // The first free name in the order .bad, .bad.1, .bad.2 and so on. With .bad and .bad.2 taken
    // the answer is .bad.1, so the search does not just go on from the highest number.
    std::string expected;
  } cases[] = {
      {"first bad file", {}, "info.dat.bad"},
      {"second bad file", {"info.dat.bad"}, "info.dat.bad.1"},
      {"a folder in the way", {"info.dat.bad/"}, "info.dat.bad.1"},
      {"fourth bad file", {"info.dat.bad", "info.dat.bad.1", "info.dat.bad.2"}, "info.dat.bad.3"},
      {"a gap is filled", {"info.dat.bad", "info.dat.bad.2"}, "info.dat.bad.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each case, as names taken in one case would shift the number expected in
    // the next.
    ovl::test::TempDir folder;
    for (const std::string& name : c.taken) {
      if (name.back() == '/') {
        // The trailing slash is only this table's mark for a folder and is cut off before
        // creation: "info.dat.bad/" becomes info.dat.bad.
        fs::create_directory(folder.Path() / name.substr(0, name.size() - 1));
      } else {
        // Each file holds its own name, so an overwritten file or two swapped ones would show up
        // in the comparison below.
        WriteText(folder.Path() / name, "kept earlier: " + name);
      }
    }
    WriteText(folder.Path() / "info.dat", "damaged again");

    const auto keptAs = ovl::MoveAside(folder.Path() / "info.dat", ".bad");
    ASSERT_TRUE(keptAs) << keptAs.Error();
    EXPECT_EQ(*keptAs, folder.Path() / c.expected);
    EXPECT_EQ(ReadText(*keptAs), "damaged again");
    // The file must be moved and not copied, so that its old name is free for a new file.
    EXPECT_FALSE(fs::exists(folder.Path() / "info.dat"));
    for (const std::string& name : c.taken) {
      // A folder has no text to compare, so only the files are read back.
      if (name.back() != '/') {
        EXPECT_EQ(ReadText(folder.Path() / name), "kept earlier: " + name) << name;
      }
    }
  }
}

TEST_F(FilesTest, AFailedMoveAsideSaysWhyAndLeavesTheFile) {
  WriteText(root / "info.dat", "damaged");
  ovl::testing::SetMoveAsideFault(EROFS);  // a read-only folder, which root cannot make here
  const auto refused = ovl::MoveAside(root / "info.dat", ".bad");
  // Switched off before the checks, so the second MoveAside below meets the real file system and
  // fails because the file is truly missing.
  ovl::testing::SetMoveAsideFault(0);
  ASSERT_FALSE(refused);
  // The system's own text for the error code must reach the caller, since it is the only hint at
  // the cause.
  EXPECT_NE(refused.Error().find(std::strerror(EROFS)), std::string::npos) << refused.Error();
  EXPECT_EQ(ReadText(root / "info.dat"), "damaged");
  EXPECT_FALSE(fs::exists(root / "info.dat.bad"));

  const auto missing = ovl::MoveAside(root / "missing.dat", ".bad");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.Error().find("missing.dat"), std::string::npos) << missing.Error();
  EXPECT_FALSE(fs::exists(root / "missing.dat.bad"));
}

}  // namespace
