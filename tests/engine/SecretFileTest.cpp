// A file that holds a secret is this user's alone from its first byte: the temporary file it is
// written into is made 0600, and so is what replaces a file others could read.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "engine/Files.h"
#include "tests/support/TestSupport.h"

namespace ovl::test {
namespace {

unsigned ModeOf(const std::filesystem::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return 07777;
  return info.st_mode & 07777;
}

TEST(SecretFile, IsReadableByItsOwnerAloneWhateverTheUmaskAndTheFileItReplaces) {
  TempDir dir;
  const auto file = dir.Path() / "account.json";
  WriteText(file, "old");
  ::chmod(file.c_str(), 0644);
  const mode_t before = ::umask(0);
  const Status written = WriteSecretFile(file, "{\"token\": \"t\"}");
  ::umask(before);
  ASSERT_TRUE(written) << written.Error();
  EXPECT_EQ(ModeOf(file), 0600u);
  EXPECT_EQ(ReadText(file), "{\"token\": \"t\"}");
  // An ordinary write keeps the mode of what it replaces; a secret one never widens it back.
  ASSERT_TRUE(WriteFileAtomic(file, std::string_view("x")));
  EXPECT_EQ(ModeOf(file), 0600u);
}

TEST(SecretFile, ItsTemporaryFileIsPrivateBeforeAByteIsInIt) {
  TempDir dir;
  const auto file = dir.Path() / "account.json";
  const mode_t before = ::umask(0);
  testing::SetFailBeforeRename(true);
  const Status written = WriteSecretFile(file, "secret");
  testing::SetFailBeforeRename(false);
  ::umask(before);
  EXPECT_FALSE(written);
  int temporaries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
    ++temporaries;
    EXPECT_EQ(ModeOf(e.path()), 0600u) << e.path();
  }
  EXPECT_EQ(temporaries, 1);
  EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace ovl::test
