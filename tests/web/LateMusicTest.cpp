// The page's late music: a clip whose file comes after the first frame plays silence until then,
// and once the file is there whatever its player was last asked to do happens.
#include "web/LateMusic.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace ovl {
namespace {

// Records what it is asked; a clip loads when its file is there and is not "broken".
class RecordingDevice : public AudioDevice {
 public:
  // The log belongs to the fixture, because the device itself is moved into the
  // LateMusicAudioDevice and tests can no longer reach it.
  explicit RecordingDevice(std::filesystem::path assets, std::vector<std::string>* log) : root(std::move(assets)), said(log) {}
  std::shared_ptr<AudioClip> LoadClip(std::string_view path) override {
    // Logged before the file is looked up, so a load that fails still shows in the log.
    said->push_back("load " + std::string(path));
    const std::filesystem::path file = FindClipFile(root, path);
    if (file.empty()) return nullptr;
    std::string text;
    std::ifstream(file) >> text;
    if (text == "broken") return nullptr;
    auto clip = std::make_shared<AudioClip>();
    clip->resourcePath = std::string(path);
    clip->lengthSeconds = 30.0;
    // Only successful loads take a number, counted from 0, so a negative deviceId can't have come
    // from here.
    clip->deviceId = loaded++;
    return clip;
  }
  int CreateVoice() override { return voices++; }
  void Play(int voice, const AudioClip& clip, bool loop, float volume) override {
    // The volume is logged as a whole percentage, cut off rather than rounded: 0.7f * 100 comes to
    // 70 in float arithmetic and is logged as 70.
    said->push_back("play " + std::to_string(voice) + " " + clip.resourcePath + (loop ? " loop " : " once ") +
                    std::to_string(static_cast<int>(volume * 100)));
  }
  void Pause(int voice) override { said->push_back("pause " + std::to_string(voice)); }
  void Stop(int voice) override { said->push_back("stop " + std::to_string(voice)); }
  // Always false, so when a test sees a voice playing, the answer came from the
  // LateMusicAudioDevice wrapped around this one.
  bool IsPlaying(int) const override { return false; }
  void SetVolume(int voice, float) override { said->push_back("volume " + std::to_string(voice)); }
  bool Silent() const override { return false; }

 private:
  std::filesystem::path root;
  std::vector<std::string>* said;
  int loaded = 0;
  int voices = 0;
};

class LateMusicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets a folder named after itself, so tests running side by side don't see each
    // other's files; whatever an aborted run left there is removed first.
    root = std::filesystem::temp_directory_path() /
           ("ovalith-late-music-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "Sound");
    Arrive("Tap");  // an ordinary clip, there from the start
    // Only the two listed names may come late; Sound/Tap and Sound/Missing are left out and so
    // count as ordinary clips.
    device = std::make_unique<LateMusicAudioDevice>(std::make_unique<RecordingDevice>(root, &said), root,
                                                    std::vector<std::string>{"Sound/Menu", "Sound/Game"});
  }
  void TearDown() override { std::filesystem::remove_all(root); }
  // The temporary stream closes at the end of the statement, so the file is complete before a
  // following Poll looks for it.
  void Arrive(const std::string& name, const char* text = "music") {
    std::ofstream(root / "Sound" / (name + ".ogg")) << text;
  }

  std::filesystem::path root;
  // Declared before the device, and so destroyed after it, since the recording device keeps a
  // pointer to this vector.
  std::vector<std::string> said;
  std::unique_ptr<LateMusicAudioDevice> device;
};

TEST_F(LateMusicTest, ALoopAskedForBeforeItsFileComesStartsWhenItArrives) {
  auto menu = device->LoadClip("Sound/Menu");
  ASSERT_NE(menu, nullptr);
  EXPECT_LT(menu->deviceId, 0);
  const int voice = device->CreateVoice();
  device->Play(voice, *menu, true, 0.7f);
  EXPECT_TRUE(device->IsPlaying(voice)) << "the player counts as playing, so the game does not ask again";
  device->Poll();
  EXPECT_TRUE(device->Waiting());
  EXPECT_EQ(said, (std::vector<std::string>{"stop 0"})) << "nothing plays and nothing is loaded before the file";

  Arrive("Menu");
  device->Poll();
  EXPECT_FALSE(device->Waiting());
  EXPECT_EQ(said, (std::vector<std::string>{"stop 0", "load Sound/Menu", "play 0 Sound/Menu loop 70"}));
  // The test still holds the pointer it got before the file came, so the clip must be filled in
  // place: 0 is the first number RecordingDevice hands out.
  EXPECT_EQ(menu->deviceId, 0) << "the player's clip is the loaded one from now on";
  EXPECT_DOUBLE_EQ(menu->lengthSeconds, 30.0);
  // With the clip loaded, Play reaches the inner device at once, with no Poll in between and at
  // the new volume.
  device->Play(voice, *menu, true, 1.0f);
  EXPECT_EQ(said.back(), "play 0 Sound/Menu loop 100");
}

TEST_F(LateMusicTest, WhatWasStoppedOrPausedMeanwhileStaysSilent) {
  auto menu = device->LoadClip("Sound/Menu");
  auto game = device->LoadClip("Sound/Game");
  const int a = device->CreateVoice();
  const int b = device->CreateVoice();
  device->Play(a, *menu, true, 1.0f);
  device->Stop(a);
  device->Play(b, *game, true, 1.0f);
  device->Pause(b);
  EXPECT_FALSE(device->IsPlaying(a));
  EXPECT_FALSE(device->IsPlaying(b));
  Arrive("Menu");
  Arrive("Game");
  // Drops what Play, Stop and Pause logged, so the comparison below sees only what Poll does.
  said.clear();
  device->Poll();
  // Both files are loaded but neither is played. The comparison is exact, so the load order counts
  // too: Game comes first although Menu was asked for first.
  EXPECT_EQ(said, (std::vector<std::string>{"load Sound/Game", "load Sound/Menu"}));
}

TEST_F(LateMusicTest, OrdinaryClipsAndMusicAlreadyThereGoStraightThrough) {
  Arrive("Game");
  auto tap = device->LoadClip("Sound/Tap");
  auto game = device->LoadClip("Sound/Game");
  ASSERT_NE(tap, nullptr);
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(device->LoadClip("Sound/Missing"), nullptr) << "a missing ordinary clip is missing, as before";
  EXPECT_FALSE(device->Waiting());
  device->Play(device->CreateVoice(), *tap, false, 1.0f);
  EXPECT_EQ(said, (std::vector<std::string>{"load Sound/Tap", "load Sound/Game", "load Sound/Missing", "play 0 Sound/Tap once 100"}));
}

TEST_F(LateMusicTest, ASingleLoadIsSharedAndAClipThatCannotLoadStaysSilent) {
  auto first = device->LoadClip("Sound/Menu");
  // Compares the pointers: both requests must get the same clip object, so one load serves every
  // holder.
  EXPECT_EQ(device->LoadClip("Sound/Menu"), first);
  const int voice = device->CreateVoice();
  device->Play(voice, *first, true, 1.0f);
  // The file comes, but the device cannot load it.
  Arrive("Menu", "broken");
  said.clear();
  device->Poll();
  // A failed load ends the wait as well; the file is there, so there is nothing left to wait for.
  EXPECT_FALSE(device->Waiting());
  device->Play(voice, *first, true, 1.0f);
  EXPECT_EQ(said, (std::vector<std::string>{"load Sound/Menu"})) << "no play of a clip that never loaded";
}

}  // namespace
}  // namespace ovl
