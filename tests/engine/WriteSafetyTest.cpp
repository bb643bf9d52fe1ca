// Writes that cannot be turned against the player: a link, a pipe or a device planted where the
// game writes is never followed, waited on or replaced, a write keeps the old file's mode, an
// append cut short leaves no torn line, and one lock per folder.

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "engine/Files.h"
#include "tests/support/TestSupport.h"

namespace ovl::test {
namespace {

namespace fs = std::filesystem;

// Runs the call in a child process and gives its exit status, or -1 when it had not returned
// within a minute (it waited on something for ever); the minute only turns a hang into a failure.
int InChild(const std::function<int()>& call) {
  // The child starts as a copy of the test and leaves by _exit, so destructors and exit handlers
  // run in the parent alone. Variables it changes and expectations it fails stay in the child:
  // what comes back is the exit status and whatever it did to files.
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(call());
  // WNOHANG makes waitpid return 0 while the child still runs, so this polls: 6000 rounds of 10 ms
  // are the minute. A child still there afterwards is killed and then reaped, so that none is left
  // behind.
  for (int waited = 0; waited < 6000; ++waited) {
    int status = 0;
    // A child ended by a signal has no exit status and gives -1 as well, so a crash can't pass for
    // one of the small codes the callers return.
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return -1;
}

// Two separate folders: the writes under test are aimed into dir, and outside holds what planted
// links point at. A change in outside therefore means that a link was followed.
class WriteSafetyTest : public ::testing::Test {
 protected:
  // Only names the path; a test that needs the file there writes it first.
  fs::path Victim() const { return outside.Path() / "victim.txt"; }
  TempDir dir;
  TempDir outside;  // another user's files, as far as these tests go
};

TEST_F(WriteSafetyTest, ALinkPlantedAtTheOldTemporaryNameIsNeitherWrittenThroughNorRenamedIntoPlace) {
  for (const char* name : {"info.dat", "settings.json", "leaderboard.json", "screenshot.jpg"}) {
    SCOPED_TRACE(name);
    WriteText(Victim(), "the victim's own file\n");
    const fs::path target = dir.Path() / name;
    // For info.dat this is info.dat.tmp, a fixed name that could be known before the write.
    const fs::path planted = dir.Path() / (std::string(name) + ".tmp");
    fs::remove(planted);
    fs::create_symlink(Victim(), planted);
    std::string error;
    ASSERT_TRUE(Passed(WriteFileAtomic(target, std::string_view("{\"has_rated\": 1}")), error)) << error;
    EXPECT_EQ(ReadText(Victim()), "the victim's own file\n");
    // symlink_status looks at the entry itself. Plain status would follow a link to the victim and
    // report a regular file too.
    EXPECT_EQ(fs::symlink_status(target).type(), fs::file_type::regular);
    EXPECT_EQ(ReadText(target), "{\"has_rated\": 1}");
    EXPECT_TRUE(fs::is_symlink(planted)) << "left alone";
  }
}

TEST_F(WriteSafetyTest, APipePlantedAtTheOldTemporaryNameNeverHoldsUpAWrite) {
  for (const char* name : {"info.dat", "settings.json", "leaderboard.json", "screenshot.jpg"}) {
    SCOPED_TRACE(name);
    const fs::path target = dir.Path() / name;
    const fs::path planted = dir.Path() / (std::string(name) + ".tmp");
    ASSERT_EQ(::mkfifo(planted.c_str(), 0600), 0);
    // Opening a pipe for writing blocks until somebody reads it, so the write runs in a child that
    // can be given up on. The file it makes is on disk, where the parent can read it.
    const int status = InChild([&] { return WriteFileAtomic(target, std::string_view("whole")) ? 0 : 1; });
    EXPECT_EQ(status, 0) << "written at once (-1: it waited on the pipe)";
    EXPECT_EQ(ReadText(target), "whole");
    EXPECT_EQ(fs::symlink_status(planted).type(), fs::file_type::fifo);
  }
}

TEST_F(WriteSafetyTest, EachWriteHasATemporaryNameOfItsOwn) {
  // Two writers of one file never share a temporary file: each stops before its rename here.
  const fs::path target = dir.Path() / "info.dat";
  // With the switch on, a write fails after filling its temporary file and leaves it behind. The
  // switch outlasts the call, so it has to be turned off again before anything else writes.
  testing::SetFailBeforeRename(true);
  EXPECT_FALSE(WriteFileAtomic(target, std::string_view("first")));
  EXPECT_FALSE(WriteFileAtomic(target, std::string_view("second")));
  testing::SetFailBeforeRename(false);
  std::vector<std::string> temps;
  // A shared temporary name would leave one entry here, holding "second". Since the whole folder
  // is read, the comparison also shows that the target was never made. Directory order is
  // unspecified, hence the sort.
  for (const auto& e : fs::directory_iterator(dir.Path())) temps.push_back(ReadText(e.path()));
  std::sort(temps.begin(), temps.end());
  EXPECT_EQ(temps, (std::vector<std::string>{"first", "second"}));
}

// The modes are 0444, 0600 and 0660. The read-only file can be replaced because a rename needs
// write permission on the folder, not on the file it displaces.
TEST_F(WriteSafetyTest, AWriteKeepsTheModeOfTheFileItReplaces) {
  struct Case {
    const char* name;
    fs::perms mode;
  } cases[] = {{"read-only", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read},
               {"private", fs::perms::owner_read | fs::perms::owner_write},
               {"shared", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::group_write}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir.Path() / c.name;
    WriteText(file, "old");
    fs::permissions(file, c.mode);
    std::string error;
    ASSERT_TRUE(Passed(WriteFileAtomic(file, std::string_view("new")), error)) << error;
    EXPECT_EQ(ReadText(file), "new");
    EXPECT_EQ(fs::status(file).permissions(), c.mode);
  }
  // A new file: 0644 as far as the umask allows.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // The umask can only be read by setting it, so it was set to 0 and put straight back. With a
  // umask of 022 the new file gets 0644, with 077 it gets 0600.
  ASSERT_TRUE(WriteFileAtomic(dir.Path() / "new.dat", std::string_view("x")));
  EXPECT_EQ(static_cast<mode_t>(fs::status(dir.Path() / "new.dat").permissions()), 0644 & ~mask);
}

TEST_F(WriteSafetyTest, AnAppendNeverFollowsALinkNorWaitsOnAPipe) {
  WriteText(Victim(), "victim\n");
  const fs::path log = dir.Path() / "analytics.jsonl";
  struct Case {
    const char* name;
    // Planting is put off until the loop runs it, because all three cases use the same path and
    // the one before has to be removed first.
    std::function<void()> plant;
  } cases[] = {
      {"link to a file", [&] { fs::create_symlink(Victim(), log); }},
      {"link to nothing", [&] { fs::create_symlink(outside.Path() / "made-outside.jsonl", log); }},
      {"pipe nobody reads", [&] { ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(log);
    c.plant();
    const fs::file_type before = fs::symlink_status(log).type();
    // The child returns 0 when the append went through, 1 when it was refused with the path in the
    // message, and 2 when the message lacks the path. Only 1 passes.
    const int status = InChild([&] {
      std::string error;
      const bool ok = Passed(AppendToFile(log, "{\"name\":\"open\"}\n"), error);
      return ok ? 0 : (error.find(log.string()) != std::string::npos ? 1 : 2);
    });
    EXPECT_EQ(status, 1) << "refused at once, naming the file (-1: it hung)";
    EXPECT_EQ(fs::symlink_status(log).type(), before) << "left as it was";
  }
  EXPECT_EQ(ReadText(Victim()), "victim\n");
  // Opening a dangling link with permission to create would make the file it points at, so its
  // absence shows that the link was not followed.
  EXPECT_FALSE(fs::exists(outside.Path() / "made-outside.jsonl"));
}

TEST_F(WriteSafetyTest, AnAppendToAPipeWithAReaderIsRefusedAndSendsNothing) {
  const fs::path log = dir.Path() / "analytics.jsonl";
  ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);
  // O_NONBLOCK lets the read end open with no writer there. With a reader in place, opening the
  // pipe for writing would succeed, so the refusal has to come from what kind of file it is.
  const int reader = ::open(log.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::string error;
  EXPECT_FALSE(Passed(AppendToFile(log, "{\"name\":\"open\"}\n"), error));
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
  char buffer[64];
  // With nothing sent, read gives 0 when no writer is left, or -1 when one is still open. A
  // positive count would be bytes that got through.
  EXPECT_LE(::read(reader, buffer, sizeof buffer), 0) << "nothing went into the pipe";
  ::close(reader);
}

TEST_F(WriteSafetyTest, AnAppendCutShortByTheFileSizeLimitLeavesNoTornLine) {
  const fs::path log = dir.Path() / "analytics.jsonl";
  const std::string before = "{\"name\":\"open\"}\n";
  WriteText(log, before);
  const std::string line = "{\"name\":\"level\",\"params\":{\"score\":\"12\"},\"time\":\"2026-12-24T07:00:00Z\"}\n";
  // The limit is set in a child because a lowered hard limit can't be raised again without
  // privilege, and the parent has to append to the same file afterwards.
  const int status = InChild([&] {
    // By default this signal kills the process at the limit; ignored, it lets the write return an
    // error instead. The file holds 16 bytes, so the limit is 26 and the longer line can't fit.
    std::signal(SIGXFSZ, SIG_IGN);
    // Room for ten more bytes: the write gets that far, then fails.
    const rlimit limit{before.size() + 10, before.size() + 10};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    return AppendToFile(log, line) ? 0 : 1;
  });
  EXPECT_EQ(status, 1) << "the append fails";
  EXPECT_EQ(ReadText(log), before) << "and what it got onto the disk is cut off again";
  ASSERT_TRUE(AppendToFile(log, line));
  EXPECT_EQ(ReadText(log), before + line) << "the next event starts a line of its own";
}

// --- Files the user named: dumps and screenshots ---

TEST_F(WriteSafetyTest, ANamedOutputOntoALinkFollowsItAndTheLinkStays) {
  const fs::path link = dir.Path() / "dump.json";
  struct Case {
    const char* name;
    fs::path target;
    bool exists;
  } cases[] = {{"to a file", outside.Path() / "kept.json", true},
               {"to nothing yet", outside.Path() / "new.json", false},
               {"relative", dir.Path() / "sub" / "rel.json", true}};
  fs::create_directories(dir.Path() / "sub");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(link);
    if (c.exists) WriteText(c.target, "old");
    if (std::string(c.name) == "relative") {
      // A relative link is resolved from the folder that holds it, not from the working directory,
      // so this one leads to sub/rel.json under dir.
      fs::create_symlink("sub/rel.json", link);
    } else {
      fs::create_symlink(c.target, link);
    }
    std::string error;
    ASSERT_TRUE(Passed(WriteOutputFile(link, std::string_view("{\"frame\": 5}\n")), error)) << error;
    EXPECT_TRUE(fs::is_symlink(link));
    // Read by the target's own path, so a file written in the link's place would not satisfy this.
    EXPECT_EQ(ReadText(c.target), "{\"frame\": 5}\n");
  }
}

TEST_F(WriteSafetyTest, ANamedOutputOntoAPipeIsWrittenInPlaceAndOneNobodyReadsFailsAtOnce) {
  const fs::path pipe = dir.Path() / "out.fifo";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const int status = InChild([&] {
    // Nobody has the pipe open for reading yet. Code 1 is a failure giving that reason, 2 a
    // failure for some other reason, 0 a write that claimed to succeed.
    std::string error;
    if (Passed(WriteOutputFile(pipe, std::string_view("lost")), error)) return 0;
    return error.find("nothing reads") != std::string::npos ? 1 : 2;
  });
  EXPECT_EQ(status, 1) << "fails at once with its reason (-1: it hung)";
  EXPECT_EQ(fs::symlink_status(pipe).type(), fs::file_type::fifo);

  // With a reader, the bytes go down the pipe, all of them, however many.
  const std::string text(200000, 'd');
  // Only the reader thread touches this until the join, after which its size can be read without a
  // lock. The 200000 bytes are more than a pipe holds by default, so the write has to go on while
  // the reader drains it.
  std::string received;
  std::thread reader([&] {
    const int fd = ::open(pipe.c_str(), O_RDONLY);
    char buffer[8192];
    // read returns 0 once the writer has closed its end, which ends the loop. Until then it waits
    // for more.
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) received.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
  });
  std::string error;
  bool written = false;
  // The reader may not have opened its end yet: until it has, the pipe has nobody reading.
  for (int attempt = 0; attempt < 6000 && !written; ++attempt) {
    // Tried again every 10 ms for up to a minute. The size check below also covers the failed
    // attempts: bytes sent by one of them would make the total too large.
    written = Passed(WriteOutputFile(pipe, text), error);
    if (!written) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // If no attempt got through, the reader may still be blocked in its open. Opening and closing
  // the write end gives it an end of file, without which the join would never return.
  if (!written) {
    const int fd = ::open(pipe.c_str(), O_WRONLY);  // let the reader go
    ::close(fd);
  }
  reader.join();
  EXPECT_TRUE(written) << error;
  EXPECT_EQ(received.size(), text.size());
  EXPECT_EQ(fs::symlink_status(pipe).type(), fs::file_type::fifo);
}

TEST_F(WriteSafetyTest, ANamedOutputOntoADeviceIsWrittenInPlace) {
  // A null device of our own: the system's is not for a test to risk.
  const fs::path device = dir.Path() / "null";
  // Making a device node takes privileges that an ordinary user lacks, so the test is skipped
  // there rather than failed.
  if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "cannot make a device node here";
  std::string error;
  EXPECT_TRUE(Passed(WriteOutputFile(device, std::string_view("{\"frame\": 1}\n")), error)) << error;
  // A write that renamed a new file into place would have turned the node into a regular file.
  EXPECT_EQ(fs::symlink_status(device).type(), fs::file_type::character);
  // And through a link to it, too.
  fs::create_symlink(device, dir.Path() / "link-to-null");
  EXPECT_TRUE(Passed(WriteOutputFile(dir.Path() / "link-to-null", std::string_view("x")), error)) << error;
  EXPECT_EQ(fs::symlink_status(device).type(), fs::file_type::character);
  EXPECT_TRUE(fs::is_symlink(dir.Path() / "link-to-null"));
  // A full device fails with its reason.
  const fs::path full = dir.Path() / "full";
  ASSERT_EQ(::mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
  EXPECT_FALSE(Passed(WriteOutputFile(full, std::string_view("x")), error));
  // The full device refuses every write with ENOSPC, so the system's own text for that error has
  // to be in the message.
  EXPECT_NE(error.find(std::strerror(ENOSPC)), std::string::npos) << error;
  EXPECT_EQ(fs::symlink_status(full).type(), fs::file_type::character);
}

// --- The folders themselves ---

TEST_F(WriteSafetyTest, AFolderOfOurOwnIsMadePrivateAndOneThatIsNotIsRefused) {
  std::string error;
  // None of the three levels exists yet, so the call has to make the parents as well.
  const fs::path made = dir.Path() / "a" / "b" / "ovalith";
  ASSERT_TRUE(Passed(PrepareOwnFolder(made), error)) << error;
  EXPECT_EQ(fs::status(made).permissions(), fs::perms::owner_all);

  struct Case {
    const char* name;
    // Run in the order listed, which matters: "under a file" relies on the file that the case
    // before it made.
    std::function<fs::path()> make;
    const char* says;
  } cases[] = {
      {"writable by all",
       [&] {
         fs::create_directory(dir.Path() / "open");
         // The mode is set in a second step because the umask takes bits away from the one a
         // folder is created with.
         fs::permissions(dir.Path() / "open", fs::perms::all);
         return dir.Path() / "open";
       },
       "others can write to"},
      {"writable by the group",
       [&] {
         fs::create_directory(dir.Path() / "group");
         fs::permissions(dir.Path() / "group", fs::perms::owner_all | fs::perms::group_all);
         return dir.Path() / "group";
       },
       "others can write to"},
      {"a file",
       [&] {
         WriteText(dir.Path() / "file", "x");
         return dir.Path() / "file";
       },
       "is not a folder"},
      {"under a file",
       [&] { return dir.Path() / "file" / "ovalith"; },
       "is not a folder"},
      {"under a link to nothing",
       [&] {
         fs::create_symlink(dir.Path() / "gone", dir.Path() / "dangling");
         return dir.Path() / "dangling" / "ovalith";
       },
       "is a link to"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = c.make();
    // Cleared so that the last case's message can't satisfy this one's search.
    error.clear();
    EXPECT_FALSE(Passed(PrepareOwnFolder(folder), error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
  EXPECT_FALSE(fs::exists(dir.Path() / "gone")) << "nothing made where the link points";

  if (::geteuid() == 0) {
    // Only root can give a folder away.
    fs::create_directory(dir.Path() / "theirs");
    // Any id other than root's own would do; chown takes plain numbers and needs no such account
    // to exist.
    ASSERT_EQ(::chown((dir.Path() / "theirs").c_str(), 4242, 4242), 0);
    EXPECT_FALSE(Passed(PrepareOwnFolder(dir.Path() / "theirs"), error));
    EXPECT_NE(error.find("belongs to another user"), std::string::npos) << error;
  }
}

TEST_F(WriteSafetyTest, OneLockPerFolderAtATime) {
  FolderLock first;
  FolderLock second;
  const auto taken = first.Take(dir.Path());
  ASSERT_TRUE(taken) << taken.Error();
  ASSERT_EQ(*taken, FolderLock::Outcome::Held);
  // The same process asks through a second object and is still turned away. That is an outcome and
  // not an error: the result is good and holds HeldElsewhere.
  const auto refused = second.Take(dir.Path());
  ASSERT_TRUE(refused) << refused.Error();
  EXPECT_EQ(*refused, FolderLock::Outcome::HeldElsewhere);
  // Another process sees it held too.
  const fs::path lockFile = dir.Path() / std::string(FolderLock::FILE_NAME);
  // The child opens the lock file itself, because a descriptor inherited through fork shares the
  // parent's lock and would not conflict with it. It returns 0 only if the file opened and the
  // lock was refused as already held.
  EXPECT_EQ(InChild([&] {
              const int fd = ::open(lockFile.c_str(), O_RDONLY);
              return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK ? 0 : 1;
            }),
            0);
  // The object that was refused can take the lock once the first lets go, so a refusal doesn't use
  // it up.
  first.Release();
  const auto retaken = second.Take(dir.Path());
  ASSERT_TRUE(retaken) << retaken.Error();
  EXPECT_EQ(*retaken, FolderLock::Outcome::Held);
}

TEST_F(WriteSafetyTest, OnlyOurOwnTemporaryFilesAreClearedAtStart) {
  // Two forms count as ours: a listed name followed by .tmp, or by a dot, eight lowercase hex
  // digits and .tmp.
  const char* ours[] = {"info.dat.tmp", "info.dat.0badf00d.tmp", "settings.json.12345678.tmp", "leaderboard.json.tmp"};
  // Near misses: the file itself, another ending, a name not listed, a middle part that isn't hex,
  // capitals in the hex, and a good form on an unlisted name.
  const char* notOurs[] = {"info.dat", "info.dat.bad", "notes.tmp", "info.dat.xyz.tmp", "info.dat.0BADF00D.tmp",
                           "other.json.12345678.tmp"};
  for (const char* name : ours) WriteText(dir.Path() / name, "left by a kill");
  for (const char* name : notOurs) WriteText(dir.Path() / name, "keep");
  fs::create_symlink(Victim(), dir.Path() / "settings.json.tmp");  // a link goes too; its target stays
  WriteText(Victim(), "victim");
  const std::array<std::string_view, 3> names = {"info.dat", "settings.json", "leaderboard.json"};
  RemoveStaleTemporaryFiles(dir.Path(), names);
  for (const char* name : ours) EXPECT_FALSE(fs::exists(dir.Path() / name)) << name;
  // Asks about the link itself, whatever it points at; the victim's text is checked separately at
  // the end.
  EXPECT_FALSE(fs::is_symlink(dir.Path() / "settings.json.tmp"));
  for (const char* name : notOurs) EXPECT_EQ(ReadText(dir.Path() / name), "keep") << name;
  EXPECT_EQ(ReadText(Victim()), "victim");
}

}  // namespace
}  // namespace ovl::test
