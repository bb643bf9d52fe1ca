#pragma once
// The page draws its first frame before the music has arrived: the two music clips are not in
// the preloaded data but fetched afterwards (web/index.html writes them under /assets when they
// come). Until then a music clip is a stand-in that plays silence; whatever a player was asked
// to do with it meanwhile (play in a loop, stop, a volume) is kept, and the music comes in as
// it would have been playing once its file is there.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Audio.h"

namespace ovl {

class LateMusicAudioDevice : public AudioDevice {
 public:
  // lateClips: the resource paths ("Sound/Vorla_menu_music") that may come later.
  LateMusicAudioDevice(std::unique_ptr<AudioDevice> inner, std::filesystem::path assetsRoot,
                       std::vector<std::string> lateClips);

  // Loads the clips whose files have come since the last call, and starts what was asked to play
  // on them. Called once a frame; cheap once nothing waits any more.
  void Poll();
  // Whether some clip is still waiting for its file.
  bool Waiting() const { return !pending.empty(); }

  std::shared_ptr<AudioClip> LoadClip(std::string_view resourcePath) override;
  int CreateVoice() override { return inner->CreateVoice(); }
  void Play(int voice, const AudioClip& clip, bool loop, float volume) override;
  void Pause(int voice) override;
  void Stop(int voice) override;
  bool IsPlaying(int voice) const override;
  void SetVolume(int voice, float volume) override;
  bool Silent() const override { return inner->Silent(); }

 private:
  // What a voice was asked to do with a clip that has not come yet.
  struct Wish {
    std::shared_ptr<AudioClip> clip;
    bool loop = false;
    float volume = 1.0f;
  };
  std::unique_ptr<AudioDevice> inner;
  std::filesystem::path root;
  std::set<std::string> late;
  std::map<std::string, std::shared_ptr<AudioClip>> pending;  // stand-ins, by resource path
  std::map<int, Wish> wishes;                                   // by voice
};

}  // namespace ovl
