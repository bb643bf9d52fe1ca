// The save file and the settings keys of the data store: fresh starts, every kind of bad file,
// the end-of-round bookkeeping, and a save that dies between its temporary file and the rename.

#include <gtest/gtest.h>

#include <fstream>

#include "data/DataManager.h"
#include "data/PlayerDataCodec.h"
#include "engine/Engine.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "tests/GameFixture.h"

namespace ovl::test {
namespace {

namespace fs = std::filesystem;

// Each test gets its own folder, puts raw bytes where the save belongs, launches a store over it
// and then checks both the live store and the bytes on disk.
class DataManagerTest : public ::testing::Test {
 protected:
  // WriteRaw opens its stream before any launch, and an ofstream does not create missing folders.
  void SetUp() override { fs::create_directories(DataPath()); }
  // Both settings outlive the fixture. A sink left in place would still refer to a counter on the
  // stack of a test that has ended.
  void TearDown() override {
    Log::SetSink(nullptr);
    ovl::testing::SetFailBeforeRename(false);
  }

  // A new launch: a new engine over the same folder, its store set up.
  DataManager& Launch() {
    // Assignment alone would construct the new engine while the old one still exists; the reset
    // keeps their lifetimes apart, as with two real launches.
    engine.reset();
    engine = std::make_unique<Engine>();
    engine->app.persistentDataPath = DataPath();
    engine->prefs = std::make_unique<Prefs>(DataPath() / "settings.json");
    engine->prefs->Load();
    DataManager& data = DataManager::Instance();
    data.Initialize();
    return data;
  }
  fs::path DataPath() const { return dir.Path() / "data"; }
  fs::path SaveFile() const { return DataPath() / "info.dat"; }
  void WriteRaw(const std::vector<std::uint8_t>& bytes) const {
    std::ofstream out(SaveFile(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // A file that cannot be read gives an empty vector, so comparing it with an encoded record fails
  // as an ordinary mismatch.
  std::vector<std::uint8_t> ReadRaw(const fs::path& file) const { return ReadFileBytes(file).value_or(std::vector<std::uint8_t>{}); }
  // Decodes the file itself and does not ask the store, so it shows what the next launch would
  // find.
  int SavedTopScore() const {
    const auto result = DecodePlayerData(ReadRaw(SaveFile()));
    EXPECT_EQ(result.status, PlayerDataDecodeStatus::Ok);
    return result.data.topScore;
  }

  // Declared before the engine and so destroyed after it: the folder outlasts whatever the engine
  // does while shutting down.
  TempDir dir;
  std::unique_ptr<Engine> engine;
};

TEST_F(DataManagerTest, FirstLaunchWritesAFreshRecord) {
  DataManager& data = Launch();
  EXPECT_TRUE(data.Initialized());
  EXPECT_EQ(data.TopScore(), 0);
  EXPECT_EQ(data.CurrentScore(), 0);
  EXPECT_EQ(data.FileKeyPath(), SaveFile());
  EXPECT_EQ(ReadRaw(SaveFile()), EncodePlayerData(PlayerData{}));
}

TEST_F(DataManagerTest, ReadsTheBestScoreBack) {
  WriteRaw(EncodePlayerData(PlayerData{false, 37}));
  EXPECT_EQ(Launch().TopScore(), 37);
  EXPECT_EQ(SavedTopScore(), 37);
}

TEST_F(DataManagerTest, BadSaveFilesNeverStopTheGame) {
  std::vector<std::uint8_t> valid = EncodePlayerData(PlayerData{false, 9});
  std::vector<std::uint8_t> cutOff(valid.begin(), valid.begin() + static_cast<long>(valid.size() - 3));
  std::vector<std::uint8_t> foreignClass = valid;
  // "PlayerData" becomes "PlayerDatb": a class of nobody's.
  for (std::size_t i = 0; i + 10 <= foreignClass.size(); ++i) {
    // Ten is the length of "PlayerData", and the loop bound keeps the ten-byte window inside the
    // buffer. Changing only its last letter, at i + 9, leaves the size and the other bytes as they
    // were.
    if (std::string(foreignClass.begin() + static_cast<long>(i), foreignClass.begin() + static_cast<long>(i + 10)) == "PlayerData") {
      foreignClass[i + 9] = 'b';
      break;
    }
  }
  const std::string text = "not a save at all";
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    bool movedAside;  // cannot be read to its end: kept as info.dat.bad
  } cases[] = {
      {"empty", {}, false},
      {"text", std::vector<std::uint8_t>(text.begin(), text.end()), false},
      {"another class", foreignClass, false},
      {"cut off", cutOff, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The rows share one folder, so a file set aside by one row would spoil the existence check of
    // the next.
    fs::remove(DataPath() / "info.dat.bad");
    WriteRaw(c.bytes);
    int errors = 0;
    // The comparison adds 1 for an error and 0 for other levels, so warnings do not count.
    Log::SetSink([&](LogLevel level, std::string_view, const GameObject*) { errors += level == LogLevel::Error; });
    DataManager& data = Launch();
    EXPECT_EQ(data.TopScore(), 0);
    EXPECT_EQ(ReadRaw(SaveFile()), EncodePlayerData(PlayerData{})) << "a fresh record replaces it";
    EXPECT_EQ(fs::exists(DataPath() / "info.dat.bad"), c.movedAside);
    EXPECT_EQ(errors, c.movedAside ? 1 : 0);
    if (c.movedAside) {
      EXPECT_EQ(ReadRaw(DataPath() / "info.dat.bad"), c.bytes) << "nothing of it is lost";
    }
    // The sink holds a reference to this row's errors, which goes out of scope here.
    Log::SetSink(nullptr);
  }
}

TEST_F(DataManagerTest, AnUnreadableSaveIsMovedAside) {
  // This fails to read whatever the user's permissions, so the test also holds when run as root.
  fs::create_directories(SaveFile());  // a folder where the file should be cannot be read
  int errors = 0;
  Log::SetSink([&](LogLevel level, std::string_view, const GameObject*) { errors += level == LogLevel::Error; });
  DataManager& data = Launch();
  EXPECT_EQ(errors, 1);
  EXPECT_TRUE(data.Initialized());
  EXPECT_TRUE(fs::is_directory(DataPath() / "info.dat.bad"));
  EXPECT_EQ(SavedTopScore(), 0);
}

TEST_F(DataManagerTest, CompleteLevelKeepsTheBestAndAlwaysSaves) {
  // A better, a worse and an equal round: 15 against 12 saves 15, while 10 or 12 against 12 saves
  // 12.
  struct Case {
    int best, round, saved;
  } cases[] = {{12, 15, 15}, {12, 10, 12}, {12, 12, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.round);
    WriteRaw(EncodePlayerData(PlayerData{false, c.best}));
    DataManager& data = Launch();
    // With the launch's file gone, SavedTopScore can only read what CompleteLevel writes.
    // Otherwise a skipped save would go unnoticed in the row 12, 10, where the old file already
    // says 12.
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
  ovl::testing::SetFailBeforeRename(true);  // the game dies right here
  // The save is meant to fail, so its log output is swallowed.
  Log::SetSink([](LogLevel, std::string_view, const GameObject*) {});
  data.CompleteLevel();
  ovl::testing::SetFailBeforeRename(false);
  EXPECT_EQ(SavedTopScore(), 20);
  // The next launch starts from the old best, whatever the half-done save left behind.
  EXPECT_EQ(Launch().TopScore(), 20);
}

TEST_F(DataManagerTest, RateFlagIsSetOnlyByExactlyOne) {
  Launch();
  // 2 is non-zero but still does not count as rated.
  engine->prefs->SetInt("hasRated", 2);
  EXPECT_FALSE(DataManager::HasRateFlag());
  DataManager::SetRateFlag(true);
  EXPECT_TRUE(DataManager::HasRateFlag());
  // A second Prefs over the same file sees only what reached the disk, not the values the engine's
  // own copy holds in memory.
  Prefs onDisk(DataPath() / "settings.json");
  onDisk.Load();
  EXPECT_EQ(onDisk.GetInt("hasRated", 0), 1) << "flushed";
  DataManager::SetRateFlag(false);
  EXPECT_FALSE(DataManager::HasRateFlag());
}

TEST_F(DataManagerTest, EncodingsOfTheRecord) {
  WriteRaw(EncodePlayerData(PlayerData{false, 5}));
  DataManager& data = Launch();
  ASSERT_TRUE(data.PlayerDataToBytes().has_value());
  EXPECT_EQ(*data.PlayerDataToBytes(), EncodePlayerData(PlayerData{false, 5}));
  EXPECT_EQ(*data.GetPlayerDataToString(), Base64Encode(EncodePlayerData(PlayerData{false, 5})));
  data.PlayLevel(3, 2, true);
  EXPECT_EQ(data.CurrentScore(), 0);
}

}  // namespace
}  // namespace ovl::test
