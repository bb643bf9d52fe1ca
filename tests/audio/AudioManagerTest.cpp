// The audio manager's guards, the perfect-hit chime and the sound switch.

#include <gtest/gtest.h>

#include "audio/AudioManager.h"
#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/Prefs.h"
#include "tests/support/GameFixture.h"

namespace ovl::test {
namespace {

// Runs the audio manager over a silent device that records its requests as text, such as "play
// Sound/Miss", so tests can check sound without hearing it. Each test gets a new engine, settings
// store and temporary folder, calls the manager, then reads the players or one of two logs. The
// manager's log holds the calls it was given; the device's holds what got past the manager's
// guards. A call that a guard stops can therefore appear in the first and not in the second.
class AudioManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(OVALITH_TEST_ASSETS_DIR); }
  // A test may call this again to act out a relaunch. The folder stays, so saved settings carry
  // over, but the engine, device and manager are set up anew; pointers and player references taken
  // earlier must not be used afterwards.
  void Start(const std::filesystem::path& assets) {
    // Assigning the new engine alone would build it while the old one still lived; the reset makes
    // sure the old one is gone first.
    engine.reset();
    engine = std::make_unique<Engine>();
    engine->app.persistentDataPath = dir.Path();
    engine->prefs = std::make_unique<Prefs>(dir.Path() / "settings.json");
    engine->prefs->Load();
    auto device = std::make_unique<SilentAudioDevice>(assets);
    // Taken before the move, which leaves `device` null; the engine owns the device from then on.
    silent = device.get();
    engine->audio = std::move(device);
    audio = AudioManager::Instance();
    audio->loadResources();
  }
  void Frame(float dt = 1.0f / 60.0f) {
    engine->BeginFrame({}, dt);
    engine->Update();
    engine->EndFrame();
  }
  // Throws on an unknown path, so a mistyped name fails the test instead of yielding a null
  // player.
  AudioSource& Player(const std::string& path) const {
    for (const auto& [p, source] : audio->Players()) {
      if (p == path) return *source;
    }
    throw std::runtime_error("no player " + path);
  }
  // Counts exact matches among the requests the device still keeps; plays already dropped from its
  // record are not included.
  long Plays(const std::string& path) const {
    return std::count(silent->Requests().begin(), silent->Requests().end(), "play " + path);
  }

  // Declared before the engine, so it is destroyed after it: the folder outlives everything that
  // holds its path.
  TempDir dir;
  std::unique_ptr<Engine> engine;
  SilentAudioDevice* silent = nullptr;
  AudioManager* audio = nullptr;
};

TEST_F(AudioManagerTest, TwelvePlayersWithTheirSettings) {
  ASSERT_EQ(audio->Players().size(), 12u);
  EXPECT_TRUE(Player("Sound/Vorla_ingame_music").loop);
  EXPECT_FLOAT_EQ(Player("Sound/Vorla_ingame_music").volume, 0.7f);
  EXPECT_TRUE(Player("Sound/Vorla_menu_music").loop);
  EXPECT_FLOAT_EQ(Player("Sound/Vorla_menu_music").volume, 0.7f);
  EXPECT_TRUE(Player("Sound/Timer").loop);
  EXPECT_FALSE(Player("Sound/Tap_ingame").loop);
  EXPECT_FALSE(Player("Sound/Miss").loop);
  EXPECT_FALSE(Player("Sound/New_best").loop);
  for (const auto& [path, source] : audio->Players()) {
    EXPECT_NE(source->clip, nullptr) << path << " was not built";
    EXPECT_FALSE(source->playOnAwake);
  }
  EXPECT_EQ(audio->Owner().Name(), "(singleton) AudioManager");
}

TEST_F(AudioManagerTest, SoundOffSilencesEveryRequestButThePitchStillSteps) {
  engine->prefs->SetInt("sound", 0);
  audio->PlayMenuMusic();
  audio->RePlayGameMusic();
  audio->PlayTimer();
  audio->PlayGameOver();
  audio->PlayButtonClick();
  audio->PlayCircleMoved();
  audio->PlayGrowing();
  audio->IncreasePitch();
  EXPECT_TRUE(silent->Requests().empty());
  // One step was counted although no chime was requested.
  EXPECT_EQ(audio->CurrentTapPitchIndex(), 1);
}

TEST_F(AudioManagerTest, PerfectHitsClimbThreeClipsThenHold) {
  // Four calls against three clips: the fourth repeats the third clip rather than wrapping to the
  // first.
  for (int i = 0; i < 4; ++i) audio->IncreasePitch();
  EXPECT_EQ(silent->Requests(), (std::vector<std::string>{"play Sound/Perfect_hit_01", "play Sound/Perfect_hit_02",
                                                           "play Sound/Perfect_hit_03", "play Sound/Perfect_hit_03"}));
  audio->ResetPitch();
  audio->IncreasePitch();
  // Stops the test before back() could be called on an empty vector.
  ASSERT_FALSE(silent->Requests().empty());
  EXPECT_EQ(silent->Requests().back(), "play Sound/Perfect_hit_01");
}

TEST_F(AudioManagerTest, GuardsMakeRepeatedCallsHarmless) {
  // Nothing is stored under "sound" yet, and the track still starts: a missing setting counts as
  // on.
  audio->PlayMenuMusic();
  audio->PlayMenuMusic();
  EXPECT_EQ(Plays("Sound/Vorla_menu_music"), 1) << "a playing menu track is not restarted";
  audio->RePlayGameMusic();
  audio->RePlayGameMusic();
  EXPECT_EQ(Plays("Sound/Vorla_ingame_music"), 2) << "the game track starts again";
  audio->StopTimer();  // silent: nothing to stop
  EXPECT_EQ(std::count(silent->Requests().begin(), silent->Requests().end(), "stop Sound/Timer"), 0);
  audio->PauseGameMusic();
  EXPECT_FALSE(Player("Sound/Vorla_ingame_music").IsPlaying());
  audio->PlayGameMusic();
  EXPECT_TRUE(Player("Sound/Vorla_ingame_music").IsPlaying()) << "the paused track sounds again";
}

TEST_F(AudioManagerTest, GameMusicVolumeChangesOnlyWhilePlaying) {
  // The track is not playing, so this call is ignored and the volume stays at 0.7; the same call
  // after PlayGameMusic takes effect.
  audio->SetGameMusicVolume(0.2f);
  EXPECT_FLOAT_EQ(audio->GetGameMusicVolume(), 0.7f);
  audio->PlayGameMusic();
  audio->SetGameMusicVolume(0.2f);
  EXPECT_FLOAT_EQ(audio->GetGameMusicVolume(), 0.2f);
}

TEST_F(AudioManagerTest, OneShotsEndWhenTheirClipHasPlayed) {
  audio->PlayCircleMoved();
  EXPECT_TRUE(Player("Sound/Tap_ingame").IsPlaying());
  // 120 frames of 1/60 second make two seconds of engine time, which must exceed the clip's
  // length.
  for (int i = 0; i < 120; ++i) Frame();
  EXPECT_FALSE(Player("Sound/Tap_ingame").IsPlaying());
}

TEST_F(AudioManagerTest, TheSoundSwitchSurvivesARestart) {
  audio->PlayMenuMusic();
  AudioManager::SetSound(true);
  EXPECT_EQ(Plays("Sound/Vorla_menu_music"), 1) << "already playing: left alone";
  AudioManager::SetSound(false);
  EXPECT_FALSE(AudioManager::HasSound());
  EXPECT_FALSE(Player("Sound/Vorla_menu_music").IsPlaying());
  // The off switch must have reached the settings file by the time the old engine is gone, as the
  // new store loads only from there.
  Start(OVALITH_TEST_ASSETS_DIR);  // the program starts again over the same folder
  EXPECT_FALSE(AudioManager::HasSound());
  engine->prefs->SetInt("sound", 2);
  EXPECT_FALSE(AudioManager::HasSound()) << "only 1 is on";
  AudioManager::SetSound(true);
  // The new manager was never asked for menu music: switching the sound on starts it by itself.
  EXPECT_TRUE(Player("Sound/Vorla_menu_music").IsPlaying());
}

TEST_F(AudioManagerTest, MissingClipsPlaySilence) {
  // The folder does not exist, so no clip can load, yet all twelve players are still made and the
  // pitch still steps.
  Start(dir.Path() / "no-assets");
  ASSERT_EQ(audio->Players().size(), 12u);
  audio->PlayCircleMoved();
  audio->IncreasePitch();
  EXPECT_FALSE(Player("Sound/Tap_ingame").IsPlaying());
  EXPECT_EQ(audio->CurrentTapPitchIndex(), 1);
}

TEST_F(AudioManagerTest, TheRequestLogKeepsItsNewest16384RequestsAndCountsTheOlderOnes) {
  audio->PlayGrowing();  // the oldest: let go
  // With the calls before and after, 16386 requests are made, two over the bound. What stays is
  // 16383 IncreasePitch entries at indexes 0 to 16382, then ResetPitch.
  for (int i = 0; i < 16384; ++i) audio->IncreasePitch();
  audio->ResetPitch();  // the newest
  const auto& log = audio->RequestLog();
  ASSERT_EQ(log.size(), 16384u);
  EXPECT_EQ(audio->DroppedRequests(), 2u) << "PlayGrowing and the first IncreasePitch";
  EXPECT_EQ(log.front().second, "IncreasePitch");
  EXPECT_EQ(log[16382].second, "IncreasePitch");
  EXPECT_EQ(log.back().second, "ResetPitch");
  Frame();
  audio->PlayMiss();
  // Entries pair a frame number with the call's name; one frame has run, hence 1. This entry
  // pushes out one more, making three dropped.
  EXPECT_EQ(audio->RequestLog().back(), (std::pair<std::uint64_t, std::string>{1, "PlayMiss"}));
  EXPECT_EQ(audio->RequestLog().front().second, "IncreasePitch");
  EXPECT_EQ(audio->DroppedRequests(), 3u);
}

TEST_F(AudioManagerTest, TheSilentDevicesRecordKeepsItsNewest16384RequestsAndCountsTheOlderOnes) {
  // Calling the players directly bypasses the manager's guards, so even a stop on an already
  // stopped player is recorded, which fills the log.
  Player("Sound/Tap_ingame").Play();  // the oldest: let go
  for (int i = 0; i < 16384; ++i) Player("Sound/Tap_ingame").Stop();
  Player("Sound/Game_over").Play();  // the newest
  const std::vector<std::string>& requests = silent->Requests();
  ASSERT_EQ(requests.size(), 16384u);
  EXPECT_EQ(silent->DroppedRequests(), 2u);
  EXPECT_EQ(requests.front(), "stop Sound/Tap_ingame");
  EXPECT_EQ(requests.back(), "play Sound/Game_over");
  EXPECT_EQ(std::count(requests.begin(), requests.end(), "play Sound/Tap_ingame"), 0);
}

}  // namespace
}  // namespace ovl::test

namespace ovl::test {
namespace {

// Hours of play make hundreds of thousands of requests: both logs keep only the latest, say how
// many they left out, and never grow past their bound.
TEST_F(AudioManagerTest, TheRequestLogsStayBoundedAndKeepTheLatest) {
  ASSERT_EQ(AudioManager::REQUEST_LOG_BOUND, 16384u);
  ASSERT_EQ(SilentAudioDevice::REQUEST_BOUND, 16384u);
  // Requests made during setup also count towards the bound, so they are added to the expected
  // drops below.
  const std::size_t managerBefore = audio->RequestLog().size();
  const std::size_t deviceBefore = silent->Requests().size();
  ASSERT_EQ(audio->DroppedRequests(), 0u);
  ASSERT_EQ(silent->DroppedRequests(), 0u);
  // 75,000 requests to the manager, the last one a stop; 50,000 plays reach the device (the
  // game music is not playing, so its stop reaches nothing).
  for (int i = 0; i < 25000; ++i) {
    audio->PlayButtonClick();
    audio->PlayButtonClick();
    audio->StopGameMusic();
  }
  // Each log holds its newest 16,384 and counts every one it let go.
  EXPECT_EQ(audio->RequestLog().size(), 16384u);
  // From an empty log this is 75000 - 16384 = 58616; for the device, 50000 - 16384 = 33616.
  EXPECT_EQ(audio->DroppedRequests(), managerBefore + 75000 - 16384);
  EXPECT_EQ(audio->RequestLog().back().second, "StopGameMusic");
  EXPECT_EQ(audio->RequestLog()[audio->RequestLog().size() - 2].second, "PlayButtonClick");
  EXPECT_EQ(silent->Requests().size(), 16384u);
  EXPECT_EQ(silent->DroppedRequests(), deviceBefore + 50000 - 16384);
  // The last call was a stop that never reached the device, so its newest entry is still a play.
  EXPECT_EQ(silent->Requests().back().rfind("play ", 0), 0u);
}

}  // namespace
}  // namespace ovl::test
