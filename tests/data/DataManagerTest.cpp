// The save file and the settings keys of the data store: fresh starts, every kind of bad file,
// the end-of-round bookkeeping, and a save that dies between its temporary file and the rename.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <string_view>

#include <sys/stat.h>

#include "data/DataManager.h"
#include "services/ServicesManager.h"
#include "data/PlayerDataCodec.h"
#include "engine/Engine.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "tests/support/GameFixture.h"

namespace ovl::test {
namespace {

namespace fs = std::filesystem;

// Starts the data store over a temporary folder and checks both what it holds in memory and what
// it leaves on disk. A typical test writes raw bytes to the save file, calls Launch(), perhaps
// finishes a round with SetCurrentScore() and CompleteLevel(), and then reads the file back
// independently of the store. Launch() can be called repeatedly to act out several starts over the
// same folder. Injected file faults and the log sink are global, so they are set around the step
// under test and cleared again in TearDown().
class DataManagerTest : public ::testing::Test {
 protected:
  // WriteRaw() opens a file stream, which does not create missing folders, so the folder has to
  // exist before the first launch.
  void SetUp() override { fs::create_directories(DataPath()); }
  void TearDown() override {
    // A failed ASSERT leaves a test early. Resetting here keeps a sink that refers to that test's
    // local variables, or a fault still set, from reaching the next test.
    Log::SetSink(nullptr);
    ovl::testing::SetFailBeforeRename(false);
    ovl::testing::SetReadFault({}, 0);
    ovl::testing::SetMoveAsideFault(0);
    ovl::testing::SetWriteFault(0);
  }

  // A new launch: a new engine over the same folder, its store set up.
  DataManager& Launch() {
    // Ends the old engine before the new one is built. Assignment alone would construct the new
    // engine first, and two would be alive for a while.
    engine.reset();
    engine = std::make_unique<Engine>();
    // The folder and the settings have to be in place before the services start, because the store
    // reads its save while it is being set up.
    engine->app.persistentDataPath = DataPath();
    engine->prefs = std::make_unique<Prefs>(DataPath() / "settings.json");
    engine->prefs->Load();
    // As the game starts: the services hub sets the store up first, so a round's end reaches
    // the hub that is already there.
    ServicesManager::Instance();
    return DataManager::Instance();
  }
  fs::path DataPath() const { return dir.Path() / "data"; }
  fs::path SaveFile() const { return DataPath() / "info.dat"; }
  void WriteRaw(const std::vector<std::uint8_t>& bytes) const {
    // Binary mode writes the bytes unchanged, and truncation removes the rest of a longer earlier
    // file.
    std::ofstream out(SaveFile(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // A file that is missing or cannot be read gives an empty vector, so comparing it with a real
  // record fails instead of crashing.
  std::vector<std::uint8_t> ReadRaw(const fs::path& file) const { return ReadFileBytes(file).ValueOr(std::vector<std::uint8_t>{}); }
  int SavedTopScore() const {
    const auto result = DecodePlayerData(ReadRaw(SaveFile()));
    // The streamed error is evaluated only when the check fails, so Error() is not called on a
    // good result.
    EXPECT_TRUE(result) << result.Error().reason;
    return result.ValueOr(PlayerData{}).topScore;
  }

  // Declared before the engine and therefore destroyed after it, so the folder is still there
  // while the engine shuts down.
  TempDir dir;
  std::unique_ptr<Engine> engine;
};

TEST_F(DataManagerTest, FirstLaunchWritesAFreshRecord) {
  DataManager& data = Launch();
  EXPECT_TRUE(data.Initialized());
  EXPECT_EQ(data.TopScore(), 0);
  EXPECT_EQ(data.CurrentScore(), 0);
  EXPECT_EQ(data.FileKeyPath(), SaveFile());
  // Reading the file directly shows that the first launch already saved, without waiting for a
  // round to end.
  EXPECT_EQ(ReadRaw(SaveFile()), EncodePlayerData(PlayerData{}));
}

TEST_F(DataManagerTest, ReadsTheBestScoreBack) {
  WriteRaw(EncodePlayerData(PlayerData{false, 37}));
  EXPECT_EQ(Launch().TopScore(), 37);
  EXPECT_EQ(SavedTopScore(), 37);
}

// The first occurrence of from, replaced by to (same length), so one field is broken and no other.
std::vector<std::uint8_t> Replaced(std::vector<std::uint8_t> bytes, std::string_view from, std::string_view to) {
  const std::string text(bytes.begin(), bytes.end());
  const std::size_t at = text.find(from);
  // ASSERT cannot be used in a function that returns a value, so the test goes on after a failure
  // here and the copy below needs its own check.
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) std::copy(to.begin(), to.end(), bytes.begin() + static_cast<long>(at));
  return bytes;
}

TEST_F(DataManagerTest, ABadSaveIsKeptAsideThenReplacedByAFreshRecord) {
  const std::vector<std::uint8_t> valid = EncodePlayerData(PlayerData{false, 9});
  // Loses the end marker and the last two bytes of the score.
  std::vector<std::uint8_t> cutOff(valid.begin(), valid.end() - 3);
  std::vector<std::uint8_t> booleanOfTwo = valid;
  // The end marker is at size - 1 and the four score bytes at size - 5 to size - 2, which puts the
  // boolean at size - 6.
  booleanOfTwo[valid.size() - 6] = 2;  // seenTutorial: the byte before the score and the end marker
  std::vector<std::uint8_t> trailingByte = valid;
  trailingByte.push_back(0);
  const std::string text = "not a save at all";
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"text", std::vector<std::uint8_t>(text.begin(), text.end())},
      {"another class", Replaced(valid, "PlayerData", "PlayerDatb")},
      {"a misspelt member name", Replaced(valid, "topScore", "topScorf")},
      {"a boolean of 2", booleanOfTwo},
      {"a trailing byte", trailingByte},
      {"cut off", cutOff},
      {"far too large", std::vector<std::uint8_t>((1 << 20) + 1, 0x41)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes what the previous case kept aside. Otherwise this case's file would get a numbered
    // name and the comparison below would read the old bytes.
    fs::remove(DataPath() / "info.dat.bad");
    WriteRaw(c.bytes);
    std::vector<std::string> errors;
    Log::SetSink([&](LogLevel level, std::string_view message, const GameObject*) {
      if (level == LogLevel::Error) errors.emplace_back(message);
    });
    DataManager& data = Launch();
    // The sink refers to errors, which ends with this pass of the loop, so it must be taken out
    // first.
    Log::SetSink(nullptr);
    EXPECT_EQ(data.TopScore(), 0);
    EXPECT_EQ(ReadRaw(SaveFile()), EncodePlayerData(PlayerData{})) << "a fresh record replaces it";
    EXPECT_EQ(ReadRaw(DataPath() / "info.dat.bad"), c.bytes) << "nothing of it is lost";
    // Has to be an ASSERT because the next line reads errors[0].
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("kept it as " + (DataPath() / "info.dat.bad").string()), std::string::npos) << errors[0];
  }
}

TEST_F(DataManagerTest, AnEmptySaveIsSimplyReplaced) {
  WriteRaw({});
  std::vector<std::string> said;
  // Collects every level, since even a warning about the save would be wrong here.
  Log::SetSink([&](LogLevel, std::string_view message, const GameObject*) { said.emplace_back(message); });
  DataManager& data = Launch();
  Log::SetSink(nullptr);
  // As for no save file at all: nothing is said.
  EXPECT_TRUE(std::none_of(said.begin(), said.end(), [](const std::string& m) { return m.find("info.dat") != std::string::npos; }))
      << said.front();
  EXPECT_EQ(data.TopScore(), 0);
  EXPECT_EQ(ReadRaw(SaveFile()), EncodePlayerData(PlayerData{}));
  EXPECT_FALSE(fs::exists(DataPath() / "info.dat.bad")) << "there was nothing to keep";
}

TEST_F(DataManagerTest, ASecondBadSaveDoesNotOverwriteTheFirstKeptAside) {
  const std::vector<std::uint8_t> first = Replaced(EncodePlayerData(PlayerData{false, 41}), "topScore", "topScorf");
  const std::vector<std::uint8_t> second = Replaced(EncodePlayerData(PlayerData{false, 42}), "PlayerData", "PlayerDatb");
  // Swallows the expected error messages so they do not clutter the test output.
  Log::SetSink([](LogLevel, std::string_view, const GameObject*) {});
  WriteRaw(first);
  Launch();
  WriteRaw(second);
  Launch();
  // The first file keeps the plain name and later ones get a number, so repeated damage never
  // costs an earlier save.
  EXPECT_EQ(ReadRaw(DataPath() / "info.dat.bad"), first);
  EXPECT_EQ(ReadRaw(DataPath() / "info.dat.bad.1"), second);
  EXPECT_EQ(SavedTopScore(), 0);
}

// Root reads a file of mode 0000, so a missing permission and a disk error are injected; a folder
// and a pipe in place of the save are real.
TEST_F(DataManagerTest, ASaveThatCannotBeReadIsNeverWrittenOver) {
  const std::vector<std::uint8_t> best30 = EncodePlayerData(PlayerData{false, 30});
  struct Case {
    const char* what;
    std::function<void()> make;
    std::function<bool()> unchanged;
  } cases[] = {
      {"no permission (injected)",
       [&] {
         WriteRaw(best30);
         // The fault stays set through the launch and both rounds, so the store meets it for as
         // long as it runs.
         ovl::testing::SetReadFault(SaveFile(), EACCES);
       },
       [&] { return ReadRaw(SaveFile()) == best30; }},
      {"read error (injected)",
       [&] {
         WriteRaw(best30);
         ovl::testing::SetReadFault(SaveFile(), EIO);
       },
       [&] { return ReadRaw(SaveFile()) == best30; }},
      {"a folder in its place", [&] { fs::create_directory(SaveFile()); }, [&] { return fs::is_directory(SaveFile()); }},
      {"a pipe in its place", [&] { ASSERT_EQ(::mkfifo(SaveFile().c_str(), 0644), 0); },
       [&] { return fs::status(SaveFile()).type() == fs::file_type::fifo; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // remove_all also deletes the folder case, and does nothing if the path is already free.
    fs::remove_all(SaveFile());
    // A failed ASSERT inside make() leaves only that small function, not this test.
    c.make();
    std::vector<std::string> errors;
    Log::SetSink([&](LogLevel level, std::string_view message, const GameObject*) {
      if (level == LogLevel::Error) errors.emplace_back(message);
    });
    DataManager& data = Launch();
    EXPECT_TRUE(data.Initialized());
    EXPECT_EQ(data.TopScore(), 0) << "plays from a fresh record";
    data.SetCurrentScore(50);
    // Two finished rounds give the store two chances to write. The 50 must not replace the 30 on
    // disk, as that record could not be read and may still be good.
    data.CompleteLevel();
    data.CompleteLevel();
    Log::SetSink(nullptr);
    // Cleared before unchanged() runs, because that check reads the save through ReadFileBytes()
    // and needs the real bytes.
    ovl::testing::SetReadFault({}, 0);

    EXPECT_TRUE(c.unchanged());
    EXPECT_FALSE(fs::exists(DataPath() / "info.dat.bad"));
    // The skipped saves after both rounds add no message; only the failed read at launch is
    // reported.
    ASSERT_EQ(errors.size(), 1u) << "said once, at start-up: " << (errors.size() > 1 ? errors[1] : "");
    EXPECT_NE(errors[0].find("left as it is"), std::string::npos) << errors[0];
  }
  // Once the fault is gone, the old best is there again.
  fs::remove_all(SaveFile());
  WriteRaw(best30);
  EXPECT_EQ(Launch().TopScore(), 30);
}

TEST_F(DataManagerTest, ABadSaveThatCannotBeKeptAsideIsLeftAndSaysSo) {
  const std::vector<std::uint8_t> bad = Replaced(EncodePlayerData(PlayerData{false, 77}), "topScore", "topScorf");
  WriteRaw(bad);
  std::vector<std::string> errors;
  Log::SetSink([&](LogLevel level, std::string_view message, const GameObject*) {
    if (level == LogLevel::Error) errors.emplace_back(message);
  });
  ovl::testing::SetMoveAsideFault(EROFS);
  DataManager& data = Launch();
  // Cleared before the round ends, so it is the store's own decision from start-up, not the fault,
  // that keeps the next save from overwriting the file.
  ovl::testing::SetMoveAsideFault(0);
  data.SetCurrentScore(5);
  data.CompleteLevel();
  Log::SetSink(nullptr);

  EXPECT_EQ(ReadRaw(SaveFile()), bad) << "its bytes are all it has";
  EXPECT_FALSE(fs::exists(DataPath() / "info.dat.bad"));
  ASSERT_EQ(errors.size(), 1u);
  // The message must not promise a kept copy that does not exist. It has to give the system's
  // reason instead, checked on the next line.
  EXPECT_EQ(errors[0].find("kept it as"), std::string::npos) << "it was not: " << errors[0];
  EXPECT_NE(errors[0].find(std::strerror(EROFS)), std::string::npos) << errors[0];
}

TEST_F(DataManagerTest, ASaveThatCannotBeWrittenSaysSoEachTimeAndKeepsTheLastOne) {
  WriteRaw(EncodePlayerData(PlayerData{false, 20}));
  DataManager& data = Launch();
  // Set after the launch, so only the saves at the end of the rounds fail.
  ovl::testing::SetWriteFault(EACCES);  // the temporary file cannot be made
  std::vector<std::string> errors;
  Log::SetSink([&](LogLevel level, std::string_view message, const GameObject*) {
    if (level == LogLevel::Error) errors.emplace_back(message);
  });
  data.SetCurrentScore(25);
  data.CompleteLevel();
  data.SetCurrentScore(26);
  data.CompleteLevel();
  Log::SetSink(nullptr);

  EXPECT_EQ(data.TopScore(), 26) << "kept in memory";
  // Memory moves from 20 to 25 to 26 while the file stays at 20, so a failed save damages neither
  // side.
  EXPECT_EQ(SavedTopScore(), 20);
  // Unlike a save that could not be read, a failed write is tried and reported again each round:
  // two rounds, two lines.
  ASSERT_EQ(errors.size(), 2u) << "one line per attempt";
  for (const std::string& e : errors) EXPECT_NE(e.find(SaveFile().string()), std::string::npos) << e;
}

TEST_F(DataManagerTest, CompleteLevelKeepsTheBestAndAlwaysSaves) {
  struct Case {
    int best, round, saved;
  } cases[] = {{12, 15, 15}, {12, 10, 12}, {12, 12, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.round);
    WriteRaw(EncodePlayerData(PlayerData{false, c.best}));
    DataManager& data = Launch();
    // With the file gone, a readable record afterwards can only come from CompleteLevel(). A best
    // of 12 and a round of 10 must therefore write 12 again.
    fs::remove(SaveFile());
    data.SetCurrentScore(c.round);
    data.CompleteLevel();
    EXPECT_EQ(data.TopScore(), c.saved);
    EXPECT_EQ(SavedTopScore(), c.saved) << "written whether or not the best changed";
  }
}

TEST_F(DataManagerTest, ASaveInterruptedBeforeTheRenameKeepsTheOldBest) {
  WriteRaw(EncodePlayerData(PlayerData{false, 20}));
  DataManager& data = Launch();
  data.SetCurrentScore(25);
  // Set only after the launch and the new score, so the interrupted save is the one that would
  // have replaced 20 with 25.
  ovl::testing::SetFailBeforeRename(true);  // the game dies right here
  Log::SetSink([](LogLevel, std::string_view, const GameObject*) {});
  data.CompleteLevel();
  ovl::testing::SetFailBeforeRename(false);
  // The new record goes to a temporary file first, and the save itself changes only at the rename,
  // so stopping before that leaves the old one whole.
  EXPECT_EQ(SavedTopScore(), 20);
  // The next launch starts from the old best, whatever the half-done save left behind.
  EXPECT_EQ(Launch().TopScore(), 20);
}

TEST_F(DataManagerTest, RateFlagIsSetOnlyByExactlyOne) {
  Launch();
  // A stored 2 is non-zero and would pass as true in a plain truth test, yet it must not count as
  // rated.
  engine->prefs->SetInt("hasRated", 2);
  EXPECT_FALSE(DataManager::HasRateFlag());
  DataManager::SetRateFlag(true);
  EXPECT_TRUE(DataManager::HasRateFlag());
  // A second Prefs object reads the file itself, so the value it finds was really written and not
  // just held in the engine's memory.
  Prefs onDisk(DataPath() / "settings.json");
  onDisk.Load();
  EXPECT_EQ(onDisk.GetInt("hasRated", 0), 1) << "flushed";
  DataManager::SetRateFlag(false);
  EXPECT_FALSE(DataManager::HasRateFlag());
}

TEST_F(DataManagerTest, EncodingsOfTheRecord) {
  WriteRaw(EncodePlayerData(PlayerData{false, 5}));
  DataManager& data = Launch();
  // Checked first because the lines below dereference the optional results.
  ASSERT_TRUE(data.PlayerDataToBytes().has_value());
  EXPECT_EQ(*data.PlayerDataToBytes(), EncodePlayerData(PlayerData{false, 5}));
  EXPECT_EQ(*data.GetPlayerDataToString(), Base64Encode(EncodePlayerData(PlayerData{false, 5})));
  // No score has been set in this launch, and starting a level must leave it at 0.
  data.PlayLevel(3, 2, true);
  EXPECT_EQ(data.CurrentScore(), 0);
}

}  // namespace
}  // namespace ovl::test
