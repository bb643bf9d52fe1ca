// The game's files under faults from outside: the process killed while it saves, a full disk,
// a folder it may not write to. Each test runs the real game, rounds ending back to back (the
// monkey at a long step ends a round every few dozen frames, and toggles the sound now and
// then, which writes the settings).

#include <gtest/gtest.h>

#include <chrono>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "data/PlayerDataCodec.h"
#include "engine/Files.h"
#include "replay/Replay.h"
#include "tests/support/TestSupport.h"

namespace ovl::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Child {
  pid_t pid = -1;
  int err = -1;  // the read end of its stderr
};

// The game with these arguments, its stderr into a pipe (a file would fall under the limit
// too); rlimitFsize > 0 caps every file it writes at that many bytes. The game starts with the
// default action of SIGXFSZ (the end of the process): it is the game that must make a write
// past the limit fail instead.
Child Spawn(const std::vector<std::string>& arguments, rlim_t rlimitFsize = 0) {
  std::vector<char*> argv;
  std::string binary = OVALITH_BINARY;
  argv.push_back(binary.data());
  std::vector<std::string> copy = arguments;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  int fds[2] = {-1, -1};
  if (::pipe2(fds, O_CLOEXEC) != 0) return {};
  const pid_t pid = fork();
  if (pid != 0) {
    ::close(fds[1]);
    return {pid, fds[0]};
  }
  const int null = ::open("/dev/null", O_WRONLY);
  ::dup2(fds[1], STDERR_FILENO);
  if (null >= 0) ::dup2(null, STDOUT_FILENO);
  if (rlimitFsize > 0) {
    std::signal(SIGXFSZ, SIG_DFL);
    const rlimit limit{rlimitFsize, rlimitFsize};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

// Reads what it said to the end, then its exit status (a signal as its negative number).
int Wait(const Child& child, std::string* said = nullptr) {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(child.err, buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(child.err);
  if (said != nullptr) *said = text;
  int status = 0;
  ::waitpid(child.pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

std::vector<std::uint8_t> Bytes(const fs::path& file) {
  const std::string text = ReadText(file);
  return {text.begin(), text.end()};
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Rounds end back to back: a miss every few taps, a six-second countdown in a few dozen frames.
std::vector<std::string> Busy(const fs::path& data, const fs::path& cache, int seed, int frames) {
  return {"--headless",  "--size",      "90x160",           "--seed",         std::to_string(seed),
          "--fixed-dt",  "0.1",         "--monkey",         "40",             "--frames",
          std::to_string(frames), "--data-dir", data.string(), "--cache-dir", cache.string()};
}

void WriteSave(const fs::path& file, int best) {
  PlayerData record;
  record.SetTopScore(best);
  const std::vector<std::uint8_t> bytes = EncodePlayerData(record);
  ASSERT_TRUE(WriteFileAtomic(file, bytes));
}

// The best score in a whole save file, or -1 with the reason in the failure.
int BestIn(const fs::path& file) {
  const auto r = DecodePlayerData(Bytes(file));
  EXPECT_TRUE(r) << file << ": " << r.Error().reason;
  return r ? r->TopScore() : -1;
}

// The best replay's score, when there is one: it must be a whole replay.
int BestReplayScoreIn(const fs::path& file) {
  if (!fs::exists(file)) return -1;
  const replay::DecodedReplay r = replay::DecodeReplay(Bytes(file));
  EXPECT_TRUE(r.replay.has_value()) << file << ": " << r.reason;
  return r.replay ? static_cast<int>(r.replay->score) : -1;
}

void ExpectWholeSettings(const fs::path& file) {
  const nlohmann::json settings = nlohmann::json::parse(ReadText(file), nullptr, false);
  ASSERT_FALSE(settings.is_discarded()) << file << " is not whole JSON: " << ReadText(file);
  ASSERT_TRUE(settings.is_object());
  for (const auto& [key, value] : settings.items()) EXPECT_TRUE(value.is_number_integer()) << key;
}

// The local leaderboard, once it exists, is whole JSON with its boards.
void ExpectWholeLeaderboard(const fs::path& file) {
  if (!fs::exists(file)) return;  // no round has ended signed in yet
  const nlohmann::json board = nlohmann::json::parse(ReadText(file), nullptr, false);
  ASSERT_FALSE(board.is_discarded()) << file << " is not whole JSON: " << ReadText(file);
  ASSERT_TRUE(board.is_object());
  EXPECT_TRUE(board.contains("leaderboards"));
}

TEST(FaultTest, AKillWhileSavingLeavesAWholeSaveNoOlderThanTheLastOnDiskAndWholeSettings) {
  TempDir dir;
  const fs::path data = dir.Path() / "data";
  const fs::path cache = dir.Path() / "cache";
  // The tutorial seen, so a press of Play starts a round at once.
  // Signed in to the local leaderboard from the start, so every round's end writes it too.
  fs::create_directories(data);
  WriteText(data / "settings.json", "{\"first_play\": 1, \"sound\": 1, \"wants_leaderboards\": 1}\n");
  WriteSave(data / "info.dat", 0);

  std::mt19937 random(20261223);
  std::uniform_int_distribution<int> delayMs(5, 120);
  const auto until = Clock::now() + std::chrono::seconds(3);
  int kills = 0;
  int best = 0;  // the best on disk before this launch, and never less after it
  int bestReplay = -1;  // the score of best.replay on disk, -1 while there is none
  for (int launch = 0; Clock::now() < until; ++launch) {
    SCOPED_TRACE("launch " + std::to_string(launch));
    const Child game = Spawn(Busy(data, cache, launch + 1, 100000));
    ASSERT_GT(game.pid, 0);
    // While it runs, every save seen on disk is whole and never lower than the one before.
    const auto killAt = Clock::now() + std::chrono::milliseconds(delayMs(random));
    int lastSeen = best;
    while (Clock::now() < killAt) {
      const auto read = ReadRegularFile(data / "info.dat");
      ASSERT_TRUE(read) << read.Error().reason;
      const auto seen = DecodePlayerData(*read);
      ASSERT_TRUE(seen) << seen.Error().reason;
      ASSERT_GE(seen->TopScore(), lastSeen);
      lastSeen = seen->TopScore();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::kill(game.pid, SIGKILL);
    const int status = Wait(game);
    if (status == -SIGKILL) ++kills;  // else the monkey quit from a menu before the kill

    // The last save that was renamed into place, or the one before it: whole either way.
    const int after = BestIn(data / "info.dat");
    ASSERT_GE(after, lastSeen) << "a save on disk went back";
    // The best round's replay is whole and never worse than the one before it.
    const int bestRound = BestReplayScoreIn(data / "best.replay");
    ASSERT_GE(bestRound, bestReplay) << "the best replay on disk went back";
    bestReplay = bestRound;
    if (fs::exists(data / "last.replay")) {
      const replay::DecodedReplay last = replay::DecodeReplay(Bytes(data / "last.replay"));
      EXPECT_TRUE(last.replay.has_value()) << last.reason;
    }
    ExpectWholeSettings(data / "settings.json");
    ExpectWholeLeaderboard(data / "leaderboard.json");
    best = after;
    // Nothing was ever judged damaged and kept aside; a temporary file may be left over.
    for (const auto& entry : fs::directory_iterator(data)) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "info.dat" || name == "settings.json" || name == "leaderboard.json" ||
                  name == "analytics.jsonl" || name == "ovalith.lock" || name == "best.replay" ||
                  name == "last.replay" || name.ends_with(".tmp"))
          << name;
    }
  }
  EXPECT_GE(kills, 5) << "too few kills landed while the game ran";
}

// Runs a busy game on a data folder it cannot write to; it plays on, says one line per failed
// write and leaves the files exactly as they were.
void ExpectPlaysOnAndLosesNothing(const fs::path& data, const fs::path& cache, rlim_t fsize = 0) {
  const std::vector<std::uint8_t> save = Bytes(data / "info.dat");
  const std::string settings = ReadText(data / "settings.json");
  const Child game = Spawn(Busy(data, cache, 7, 1500), fsize);
  ASSERT_GT(game.pid, 0);
  std::string said;
  EXPECT_EQ(Wait(game, &said), 0) << said;

  int failures = 0;
  for (const std::string& line : Lines(said)) {
    SCOPED_TRACE(line);
    const bool save_ = line.find("could not save") != std::string::npos && line.find("info.dat") != std::string::npos;
    const bool prefs = line.find("Settings could not be saved") != std::string::npos;
    // Analytics says once that it drops its events, and the local leaderboard that a score it
    // could not write is not kept (when a round scored); nothing else may be said.
    const bool analytics = line.rfind("[warning] analytics: cannot ", 0) == 0;
    const bool board = line.rfind("[warning] game services: score not kept: ", 0) == 0;
    const bool replay_ = line.find("could not save the ") != std::string::npos && line.find(".replay") != std::string::npos;
    // The monkey may press share: the picture, in the cache, is a write that fails too.
    const bool share = line.rfind("[error] share: cannot write ", 0) == 0;
    if (!analytics && !board) {
      EXPECT_EQ(line.rfind("[error] ", 0), 0u) << "every line is one failure";
    }
    EXPECT_TRUE(save_ || prefs || analytics || board || replay_ || share);
    failures += save_ || prefs;
  }
  EXPECT_GE(failures, 2) << "rounds ended and the game tried to save";
  EXPECT_EQ(Bytes(data / "info.dat"), save);
  EXPECT_EQ(ReadText(data / "settings.json"), settings);
  for (const auto& entry : fs::directory_iterator(data)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "info.dat" || name == "settings.json" || name == "filler" || name == "analytics.jsonl" ||
                name == "ovalith.lock")
        << name << " was left behind";
  }
  // An append cut short is undone: the log holds whole lines or nothing.
  if (fs::exists(data / "analytics.jsonl")) {
    const std::string log = ReadText(data / "analytics.jsonl");
    EXPECT_TRUE(log.empty() || log.back() == '\n') << "a torn line: " << log;
    for (const std::string& line : Lines(log))
      EXPECT_FALSE(nlohmann::json::parse(line, nullptr, false).is_discarded()) << "a torn line: " << line;
  }
}

void SeedFiles(const fs::path& data) {
  fs::create_directories(data);
  WriteText(data / "settings.json", "{\n  \"first_play\": 1,\n  \"sound\": 1\n}\n");
  WriteSave(data / "info.dat", 42);
}

TEST(FaultTest, AFileSizeLimitFailsEverySaveAndLosesNothing) {
  TempDir dir;
  SeedFiles(dir.Path() / "data");
  // Smaller than either file, so every write of either fails part way.
  ExpectPlaysOnAndLosesNothing(dir.Path() / "data", dir.Path() / "cache", 16);
}

// A small tmpfs of our own, where mounting is allowed (root, or a container that permits it).
class SmallTmpfs {
 public:
  explicit SmallTmpfs(const fs::path& where) : path(where) {
    fs::create_directories(path);
    // Mode 0700: the game refuses a data folder that others can write to (a tmpfs is 1777).
    mounted = ::mount("ovalith-test", path.c_str(), "tmpfs", 0, "size=64k,mode=0700") == 0;
  }
  ~SmallTmpfs() {
    if (mounted) ::umount2(path.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted; }
  bool MakeReadOnly() {
    return ::mount("ovalith-test", path.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k,mode=0700") == 0;
  }

 private:
  fs::path path;
  bool mounted = false;
};

TEST(FaultTest, AFullDiskFailsEverySaveAndLosesNothing) {
  TempDir dir;
  const fs::path data = dir.Path() / "data";
  SmallTmpfs disk(data);
  if (!disk.Mounted()) GTEST_SKIP() << "mounting a tmpfs is not allowed here; the file-size limit test covers it";
  SeedFiles(data);
  // Fill what is left, to the last block.
  {
    std::ofstream filler(data / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
  }
  ExpectPlaysOnAndLosesNothing(data, dir.Path() / "cache");
}

TEST(FaultTest, AnUnwritableDataFolderFailsEverySaveAndLosesNothing) {
  TempDir dir;
  const fs::path data = dir.Path() / "data";
  std::optional<SmallTmpfs> disk;
  if (::geteuid() == 0) {
    // Root writes through permissions, so the folder is a read-only file system instead.
    disk.emplace(data);
    SeedFiles(data);
    if (!disk->Mounted() || !disk->MakeReadOnly()) GTEST_SKIP() << "as root, only a read-only mount makes a folder unwritable";
  } else {
    SeedFiles(data);
    fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec);
  }
  ExpectPlaysOnAndLosesNothing(data, dir.Path() / "cache");
  if (::geteuid() != 0) fs::permissions(data, fs::perms::owner_all);
}

}  // namespace
}  // namespace ovl::test
