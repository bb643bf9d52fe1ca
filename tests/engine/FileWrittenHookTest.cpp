// The hook a platform uses to copy written files out of memory (the browser's IndexedDB): it
// hears of every file that was really replaced, and of none that was not.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/Files.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

std::vector<fs::path>& Heard() {
  static std::vector<fs::path> heard;
  return heard;
}

void Record(const fs::path& path) { Heard().push_back(path); }

class FileWrittenHookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Heard().clear();
    ovl::SetFileWrittenHook(Record);
  }
  void TearDown() override {
    ovl::SetFileWrittenHook(nullptr);
    ovl::testing::SetFailBeforeRename(false);
  }
  ovl::test::TempDir dir;
};

TEST_F(FileWrittenHookTest, HearsEachFinishedWriteAndMoveAsideOnceWithItsFinalName) {
  const fs::path save = dir.Path() / "info.dat";
  ASSERT_TRUE(ovl::WriteFileAtomic(save, std::string_view("record")));
  ASSERT_TRUE(ovl::WriteFileAtomic(save, std::string_view("newer record")));
  ASSERT_TRUE(ovl::MoveAside(save, ".bad"));

  const std::vector<fs::path> expected{save, save, dir.Path() / "info.dat.bad"};
  EXPECT_EQ(Heard(), expected);
}

TEST_F(FileWrittenHookTest, HearsNothingOfWritesThatDidNotReplaceTheFile) {
  const fs::path save = dir.Path() / "info.dat";
  ovl::testing::SetFailBeforeRename(true);
  EXPECT_FALSE(ovl::WriteFileAtomic(save, std::string_view("lost")));
  ovl::testing::SetFailBeforeRename(false);
  EXPECT_FALSE(ovl::WriteFileAtomic(dir.Path() / "info.dat" / "", std::string_view("no name")));
  EXPECT_FALSE(ovl::MoveAside(dir.Path() / "missing.dat", ".bad"));

  EXPECT_TRUE(Heard().empty());
}

// The analytics log grows by appending; each line that reached the file is heard of, so the
// browser copies it out as it copies the save.
TEST_F(FileWrittenHookTest, HearsEachAppendThatReachedTheFileAndNoneThatFailed) {
  const fs::path log = dir.Path() / "analytics.jsonl";
  ASSERT_TRUE(ovl::AppendToFile(log, "{\"name\":\"a\"}\n"));
  ASSERT_TRUE(ovl::AppendToFile(log, "{\"name\":\"b\"}\n"));
  EXPECT_FALSE(ovl::AppendToFile(dir.Path() / "no-such-folder" / "analytics.jsonl", "lost\n"));

  const std::vector<fs::path> expected{log, log};
  EXPECT_EQ(Heard(), expected);
  EXPECT_EQ(ovl::test::ReadText(log), "{\"name\":\"a\"}\n{\"name\":\"b\"}\n");
}

TEST_F(FileWrittenHookTest, ClearedHookIsNotCalled) {
  ovl::SetFileWrittenHook(nullptr);
  ASSERT_TRUE(ovl::WriteFileAtomic(dir.Path() / "settings.json", std::string_view("{}")));
  EXPECT_TRUE(Heard().empty());
}

}  // namespace
