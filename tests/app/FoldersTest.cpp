// The game's folders and the files the user names, as the real program meets them: folders of
// another user or open to all, no home to keep the data in, links, pipes and devices where it
// writes, and two copies of the game on one data folder.

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "data/PlayerDataCodec.h"
#include "engine/Files.h"
#include "tests/support/TestSupport.h"

namespace ovl::test {
namespace {

namespace fs = std::filesystem;

// What one run of the game left behind. The status starts at -1, so a Result that no run has
// filled in does not pass for a run that ended well.
struct Result {
  int status = -1;
  std::string output;  // stdout and stderr together
};

// Single quotes keep the shell from splitting a path at blanks or expanding anything in it. The
// path itself must hold no single quote, which would end the quoting early.
std::string Quote(const fs::path& path) {
  std::string quoted = "'";
  quoted += path.string();
  quoted += '\'';
  return quoted;
}

// The program through the shell, as a tester types it; the timeout only turns a hang into a
// failure.
Result RunGame(const std::string& arguments, const std::string& environment = "", const std::string& stdoutTo = "") {
  // The environment text comes first after env, because env takes its -u options only before the
  // first NAME=value. With stdoutTo the order of the redirections matters: stderr is first joined
  // to the captured pipe, then stdout alone moves to the file, so output then holds stderr only.
  // Callers quote stdoutTo themselves.
  const std::string command = "timeout 120 env " + environment + " SDL_AUDIODRIVER=dummy '" +
                              std::string(OVALITH_BINARY) + "' " + arguments +
                              (stdoutTo.empty() ? " 2>&1" : " 2>&1 >" + stdoutTo);
  const CommandRun run = RunCommand(command);
  return {run.status, run.output};
}

// Counts newline characters, so a message without a newline at its end counts as 0 lines. The
// tests that expect 1 thereby also check that the message is a finished line.
std::size_t Lines(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

// Every file of a folder, by name, with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  // A map sorts by name, so two snapshots compare equal whatever order the folder is listed in.
  // Subfolders are not entered, and a link to a regular file counts with the bytes of its target.
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.is_regular_file()) out[e.path().filename().string()] = ReadText(e.path());
  return out;
}

// Both folders lie in a temporary folder of the test's own. The paths are only named here: a test
// that wants a folder to exist before the game starts creates it itself.
class FoldersTest : public ::testing::Test {
 protected:
  fs::path Data() const { return dir.Path() / "data"; }
  fs::path Cache() const { return dir.Path() / "cache"; }
  // Ends in a blank so that callers can append further options directly.
  std::string Folders() const { return "--data-dir " + Quote(Data()) + " --cache-dir " + Quote(Cache()) + " "; }
  // Writes the file at once and returns its quoted path, so it can stand inside the argument text
  // of RunGame: the script is on disk before the game starts.
  std::string Script(const std::string& name, const std::string& text) const {
    WriteText(dir.Path() / name, text);
    return Quote(dir.Path() / name);
  }
  TempDir dir;
};

// --- Folders that are not ours ---

TEST_F(FoldersTest, ADataOrCacheFolderThatOthersOwnOrCanWriteToIsRefusedInOneLine) {
  // One way to spoil a folder. The cache flag picks both the folder that is spoiled and the word
  // the message must begin with; spoil runs after the folders are made and filled.
  struct Case {
    const char* name;
    bool cache;
    std::function<void(const fs::path&)> spoil;
    const char* says;
  } cases[] = {
      {"data open to all", false, [](const fs::path& f) { fs::permissions(f, fs::perms::all); }, "others can write to"},
      {"cache open to the group", true,
       [](const fs::path& f) { fs::permissions(f, fs::perms::owner_all | fs::perms::group_all); }, "others can write to"},
      {"data owned by another user", false, [](const fs::path& f) { ASSERT_EQ(::chown(f.c_str(), 4242, 4242), 0); },
       "belongs to another user"},
      {"cache owned by another user", true, [](const fs::path& f) { ASSERT_EQ(::chown(f.c_str(), 4242, 4242), 0); },
       "belongs to another user"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.says) == "belongs to another user" && ::geteuid() != 0) continue;  // only root gives folders away
    // Each case starts from new folders, because create_directories leaves an existing folder as
    // it is, and the last case's open permissions or foreign owner would carry over.
    fs::remove_all(Data());
    fs::remove_all(Cache());
    fs::create_directories(Data());
    fs::create_directories(Cache());
    // A known file to compare with afterwards. It is written before the folder is spoiled.
    WriteText(Data() / "settings.json", "{\"sound\": 0}\n");
    const fs::path folder = c.cache ? Cache() : Data();
    c.spoil(folder);
    const Result r = RunGame("--headless --frames 5 " + Folders());
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_EQ(Lines(r.output), 1u) << r.output;
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the output begins with the prefix.
    EXPECT_EQ(r.output.rfind(std::string("ovalith: ") + (c.cache ? "cache" : "data") + " folder: ", 0), 0u) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(folder.string()), std::string::npos) << r.output;
    // The data folder is compared in the cache cases too: a refused cache must stop the game
    // before it adds or changes a file among the saved data.
    EXPECT_EQ(Snapshot(Data()), (std::map<std::string, std::string>{{"settings.json", "{\"sound\": 0}\n"}}))
        << "nothing read, nothing written";
  }
}

TEST_F(FoldersTest, WithoutAHomeTheSavedDataGoesNowhereAndTheGameSaysSo) {
  const fs::path temp = dir.Path() / "tmp";
  fs::create_directories(temp);
  // HOME unset, empty and relative. The first is an option of env, so it has to stand after the
  // other -u options and before TMPDIR, as the concatenation below has it.
  for (const char* home : {"-u HOME", "HOME=", "HOME=relative/home"}) {
    SCOPED_TRACE(home);
    const Result r = RunGame("--headless --frames 5", std::string("-u XDG_DATA_HOME -u XDG_CACHE_HOME ") + home +
                                                      " TMPDIR=" + Quote(temp));
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_EQ(Lines(r.output), 1u) << r.output;
    EXPECT_NE(r.output.find("no folder for the saved data"), std::string::npos) << r.output;
    EXPECT_TRUE(fs::is_empty(temp)) << "nothing in the shared temporary folder";
  }
  // Told where, it plays; the cache goes to a folder of this user's own in the temporary folder.
  const Result r = RunGame("--headless --frames 5 --data-dir " + Quote(Data()),
                       "-u HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME TMPDIR=" + Quote(temp));
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(fs::exists(Data() / "info.dat"));
  // The name carries the effective user id, so user 1000 gets ovalith-1000 and two users of one
  // temporary folder do not meet in the same cache.
  const fs::path cache = temp / ("ovalith-" + std::to_string(::geteuid()));
  EXPECT_TRUE(fs::is_directory(cache));
  // Compared for equality: a single permission bit for the group or for others fails the test.
  EXPECT_EQ(fs::status(cache).permissions(), fs::perms::owner_all);
}

TEST_F(FoldersTest, ADanglingDataHomeLinkIsNamedAsSuch) {
  fs::create_directories(dir.Path() / "home");
  // The target is never created, so the link exists while the folder behind it does not.
  fs::create_symlink(dir.Path() / "gone", dir.Path() / "share");
  const Result r = RunGame("--headless --frames 5",
                       "HOME=" + Quote(dir.Path() / "home") + " XDG_DATA_HOME=" + Quote(dir.Path() / "share"));
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_EQ(Lines(r.output), 1u) << r.output;
  EXPECT_NE(r.output.find("ovalith: data folder: "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find((dir.Path() / "share").string() + "' is a link to '" + (dir.Path() / "gone").string() +
                          "', which does not exist"),
            std::string::npos)
      << r.output;
  // Making a folder where a dangling link stands fails with the system's text "File exists", which
  // would mislead a player whose folder is missing.
  EXPECT_EQ(r.output.find("File exists"), std::string::npos) << r.output;
  EXPECT_FALSE(fs::exists(dir.Path() / "gone"));
}

// --- What a killed run left, and links planted at the temporary names ---

// Seed 42 from a fresh folder: a round that ends in a miss, then the share on the game-over
// screen, so every file of both folders is written.
const char* const EVERY_FILE = "1 press playButton\n90 tap\n150 tap\n230 tap\n300 tap\n600 press shareButton\n";

TEST_F(FoldersTest, LinksPlantedAtTheTemporaryNamesAreNeverWrittenThrough) {
  fs::create_directories(Data());
  fs::create_directories(Cache());
  // The wish for leaderboards is saved beforehand so that the run has a board to write; the check
  // of the submitted scores below fails if it wrote none.
  WriteText(Data() / "settings.json", "{\"wants_leaderboards\": 1}\n");
  const fs::path victim = dir.Path() / "victim";
  fs::create_directories(victim);
  const std::pair<fs::path, const char*> planted[] = {{Data() / "info.dat.tmp", "info"},
                                                      {Data() / "settings.json.tmp", "settings"},
                                                      {Data() / "leaderboard.json.tmp", "board"},
                                                      {Cache() / "screenshot.jpg.tmp", "shot"}};
  for (const auto& [link, name] : planted) {
    // The victim's file exists with known text before the link points to it, so a write through
    // the link shows up as changed text.
    WriteText(victim / name, "the victim's own\n");
    fs::create_symlink(victim / name, link);
  }
  const fs::path dump = dir.Path() / "dump.json";
  // The last scripted action is at frame 600; 620 frames leave the share some frames to be carried
  // out.
  const Result r = RunGame("--headless --seed 42 --frames 620 " + Folders() + "--input " +
                       Script("every.txt", EVERY_FILE) + " --dump-state " + Quote(dump));
  ASSERT_EQ(r.status, 0) << r.output;
  const auto d = nlohmann::json::parse(ReadText(dump), nullptr, false);
  // With exceptions turned off, text that is not JSON parses to a discarded value, which is no
  // object and stops the test here.
  ASSERT_TRUE(d.is_object());
  // This and the next check keep the test honest: the victims would also stay intact if the game
  // had never written those files.
  EXPECT_FALSE(d["leaderboard"]["submitted"].empty()) << "the board was written";
  EXPECT_FALSE(d["share"].empty()) << "the screenshot was written";
  for (const auto& [link, name] : planted) EXPECT_EQ(ReadText(victim / name), "the victim's own\n") << name;
  // symlink_status looks at the name itself and does not follow it. Had a planted link been
  // renamed into place, the final name would show as a link here.
  for (const fs::path& file : {Data() / "info.dat", Data() / "settings.json", Data() / "leaderboard.json",
                               Cache() / "screenshot.jpg"})
    EXPECT_EQ(fs::symlink_status(file).type(), fs::file_type::regular) << file;
}

TEST_F(FoldersTest, TemporaryFilesAKilledRunLeftAreClearedAtStartAndNothingElse) {
  fs::create_directories(Data());
  fs::create_directories(Cache());
  // Both forms of leftover: the plain .tmp name and the one with eight hexadecimal digits before
  // it.
  const char* stale[] = {"info.dat.tmp", "info.dat.0badf00d.tmp", "settings.json.12345678.tmp", "leaderboard.json.tmp"};
  for (const char* name : stale) WriteText(Data() / name, "half a file");
  WriteText(Cache() / "screenshot.jpg.deadbeef.tmp", "half a picture");
  // These two differ from a leftover at one end each: info.dat.bad begins with a game file's name
  // but does not end in .tmp, and notes.tmp ends in .tmp but belongs to no game file. Clearing by
  // only one half of the name would delete one of them.
  WriteText(Data() / "info.dat.bad", "kept aside earlier");
  WriteText(Data() / "notes.tmp", "the player's own");
  const Result r = RunGame("--headless --frames 5 " + Folders());
  ASSERT_EQ(r.status, 0) << r.output;
  for (const char* name : stale) EXPECT_FALSE(fs::exists(Data() / name)) << name;
  EXPECT_FALSE(fs::exists(Cache() / "screenshot.jpg.deadbeef.tmp"));
  EXPECT_EQ(ReadText(Data() / "info.dat.bad"), "kept aside earlier");
  EXPECT_EQ(ReadText(Data() / "notes.tmp"), "the player's own");
}

// --- Dumps and screenshots onto links, pipes and devices ---

TEST_F(FoldersTest, ADumpOntoAPipeNobodyReadsFailsAtOnceWithStatusThreeAndThePipeStays) {
  const fs::path pipe = dir.Path() / "dump.fifo";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // Two ways to the same pipe: the dump option, and a dump action in a script at frame 2.
  for (const std::string& how : {"--dump-state " + Quote(pipe), "--input " + Script("d.txt", "2 dump " + pipe.string() + "\n")}) {
    SCOPED_TRACE(how);
    const Result r = RunGame("--headless --frames 5 " + Folders() + how);
    // An ordinary open for writing waits until a pipe has a reader. A game stuck there would be
    // ended by timeout with status 124, not 3.
    EXPECT_EQ(r.status, 3) << r.output;
    EXPECT_EQ(Lines(r.output), 1u) << r.output;
    EXPECT_NE(r.output.find(pipe.string()), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("nothing reads"), std::string::npos) << r.output;
    // A dump written beside the pipe and renamed over it would leave a regular file here.
    EXPECT_EQ(fs::symlink_status(pipe).type(), fs::file_type::fifo);
  }
}

TEST_F(FoldersTest, DumpsAndScreenshotsOntoLinksAndDevicesNeverReplaceThem) {
  const fs::path elsewhere = dir.Path() / "elsewhere";
  fs::create_directories(elsewhere);
  // Both links point to files that do not exist yet, so the game has to create the targets and
  // leave the links standing.
  fs::create_symlink(elsewhere / "dump.json", dir.Path() / "dump-link.json");
  fs::create_symlink(elsewhere / "shot.png", dir.Path() / "shot-link.png");
  const fs::path device = dir.Path() / "null";
  // Making a device node takes privileges. Where it fails, the device part is left out and the
  // links are still tested.
  const bool haveDevice = ::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  std::string arguments = "--headless --frames 5 " + Folders() + "--dump-state " + Quote(dir.Path() / "dump-link.json") +
                          " --screenshot " + Quote(dir.Path() / "shot-link.png");
  if (haveDevice) arguments += " --input " + Script("n.txt", "1 dump " + device.string() + "\n2 screenshot " + device.string() + "\n");
  const Result r = RunGame(arguments);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(fs::is_symlink(dir.Path() / "dump-link.json"));
  EXPECT_TRUE(fs::is_symlink(dir.Path() / "shot-link.png"));
  EXPECT_TRUE(nlohmann::json::parse(ReadText(elsewhere / "dump.json"), nullptr, false).is_object());
  // A PNG file starts with one byte that is not text, followed by the letters PNG, hence the
  // offset of 1.
  EXPECT_EQ(ReadText(elsewhere / "shot.png").substr(1, 3), "PNG");
  if (haveDevice) {
    EXPECT_EQ(fs::symlink_status(device).type(), fs::file_type::character);
  }
}

TEST_F(FoldersTest, TheDumpCanGoToStandardOutput) {
  const fs::path out = dir.Path() / "stdout.json";
  // Standard output a pipe (the popen), and a file.
  const Result piped = RunGame("--headless --frames 5 " + Folders() + "--dump-state /dev/stdout");
  EXPECT_EQ(piped.status, 0) << piped.output;
  // Frames count from 0, so the last of 5 is frame 4.
  EXPECT_NE(piped.output.find("\"frame\": 4"), std::string::npos) << piped.output;
  const Result filed = RunGame("--headless --frames 5 " + Folders() + "--dump-state /dev/stdout", "", Quote(out));
  EXPECT_EQ(filed.status, 0) << filed.output;
  EXPECT_EQ(nlohmann::json::parse(ReadText(out), nullptr, false)["frame"], 4) << ReadText(out);
  // Added to what is there when the shell opened it to append, as any program's output would be.
  WriteText(out, "an earlier line\n");
  // The leading > joins the one RunGame adds, which makes >> and opens the file to append.
  const Result appended = RunGame("--headless --frames 5 " + Folders() + "--dump-state /dev/stdout", "", ">" + Quote(out));
  EXPECT_EQ(appended.status, 0) << appended.output;
  const std::string text = ReadText(out);
  // The old line must be followed directly by the dump: opening the file anew and emptying it, or
  // writing from its start, would lose that line.
  EXPECT_EQ(text.rfind("an earlier line\n{", 0), 0u) << text;
  EXPECT_EQ(nlohmann::json::parse(text.substr(text.find('{')), nullptr, false)["frame"], 4) << text;
  EXPECT_TRUE(fs::is_symlink("/dev/stdout")) << "the system's link is left alone";
}

// --- Two copies on one data folder ---

struct Child {
  // Also what a failed fork returns, so a check for a pid above 0 covers both cases.
  pid_t pid = -1;
};

// Starts the game without waiting for it and without a shell, so the pid is the game's own and a
// kill reaches it rather than a wrapper. Arguments need no quoting. The caller has to kill the
// child and wait for it.
Child Spawn(const std::vector<std::string>& arguments) {
  // execv takes pointers to writable characters. They point into copy and binary, which must
  // therefore stay alive and unchanged until the exec.
  std::vector<std::string> copy = arguments;
  std::vector<char*> argv;
  std::string binary = OVALITH_BINARY;
  argv.push_back(binary.data());
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  // The child drops its output so that it does not mix with the test's. If the exec fails it
  // leaves through _exit with 127, without running the test program's own exit handlers.
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return {pid};
}

// Whether someone holds the lock of the data folder.
bool LockHeld(const fs::path& data) {
  // Opened without O_CREAT: no lock file means no holder, and asking does not create one in a
  // folder whose contents the test compares.
  const int fd = ::open((data / std::string(FolderLock::FILE_NAME)).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // A shared lock that must not wait is refused with EWOULDBLOCK while another holds an exclusive
  // one; other errors do not count as held. Closing the descriptor gives back a lock obtained
  // here.
  const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

TEST_F(FoldersTest, ASecondCopyOnTheSameDataFolderSaysSoOnceAndWritesNothing) {
  fs::create_directories(Data());
  WriteText(Data() / "settings.json", "{\"first_play\": 1, \"wants_leaderboards\": 1}\n");
  {
    PlayerData record;
    record.SetTopScore(3);
    ASSERT_TRUE(WriteFileAtomic(Data() / "info.dat", EncodePlayerData(record)));
  }
  WriteText(Data() / "leaderboard.json", R"({"leaderboards": {"CgkIplaceholder-top-players": [{"score": 3, "date": "2026-12-24T07:00:00Z"}]}})" "\n");
  // The first copy idles on the menu for as long as the test needs it.
  const Child first = Spawn({"--headless", "--size", "90x160", "--frames", "1000000000", "--data-dir", Data().string(),
                             "--cache-dir", (dir.Path() / "cache1").string()});
  ASSERT_GT(first.pid, 0);
  // Until it holds the folder and has logged its start (a minute at most: then the second copy
  // runs anyway, and the checks below say what went wrong).
  for (int i = 0; i < 6000 && !(LockHeld(Data()) && fs::exists(Data() / "analytics.jsonl")); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Taken only once the first copy has the lock and has logged its start; otherwise its own
  // starting writes would look like the second copy's.
  const std::map<std::string, std::string> before = Snapshot(Data());

  // The second plays rounds to their end, signed in, and toggles the sound: all of it writes.
  const fs::path dump = dir.Path() / "second.json";
  // 1500 frames of 0.1 s make 150 s of game time, enough for rounds to end. The caches are
  // separate, so only the data folder is shared.
  const Result second = RunGame("--headless --size 90x160 --seed 3 --fixed-dt 0.1 --monkey 40 --frames 1500 --data-dir " +
                            Quote(Data()) + " --cache-dir " + Quote(dir.Path() / "cache2") + " --dump-state " + Quote(dump));
  ::kill(first.pid, SIGKILL);
  ::waitpid(first.pid, nullptr, 0);

  // The checks wait until the first copy is killed and reaped, because a failed ASSERT leaves the
  // test at once and would leave that copy running.
  EXPECT_EQ(second.status, 0) << second.output;
  EXPECT_EQ(Lines(second.output), 1u) << second.output;
  EXPECT_NE(second.output.find("another copy of the game is using the data folder '" + Data().string() +
                               "'; this one plays on without saving anything"),
            std::string::npos)
      << second.output;
  EXPECT_EQ(Snapshot(Data()), before) << "not a byte written by the second copy";
  const auto d = nlohmann::json::parse(ReadText(dump), nullptr, false);
  ASSERT_TRUE(d.is_object());
  // Without a finished round the second copy would have had no score to save, and the unchanged
  // folder would prove little.
  EXPECT_FALSE(d["leaderboard"]["submitted"].empty()) << "rounds ended, scores kept in its memory";
}

}  // namespace
}  // namespace ovl::test
