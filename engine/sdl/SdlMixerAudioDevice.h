#pragma once
// The audio device that plays: clips are decoded chunks in SDL_mixer, each voice is one mixer
// channel. Without an audio device Create fails and the game uses SilentAudioDevice instead.

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/Audio.h"

struct Mix_Chunk;

namespace ovl {

class SdlMixerAudioDevice : public AudioDevice {
  struct Key {
    explicit Key() = default;
  };

 public:
  static constexpr int FREQUENCY = 44100;
  static constexpr int CHANNELS = 2;
  static constexpr int CHUNK_SAMPLES = 1024;
  static constexpr int INITIAL_VOICES = 32;

  // Null with *error set (when error is not null) when there is no audio device to open.
  static std::unique_ptr<SdlMixerAudioDevice> Create(const std::filesystem::path& assetsRoot, std::string* error);

  SdlMixerAudioDevice(Key, std::filesystem::path assetsRoot);
  ~SdlMixerAudioDevice() override;
  SdlMixerAudioDevice(const SdlMixerAudioDevice&) = delete;
  SdlMixerAudioDevice& operator=(const SdlMixerAudioDevice&) = delete;

  // Loads assetsRoot/<resourcePath>.ogg, or .wav when there is no .ogg (FindClipFile); loading
  // the same path again shares the chunk.
  std::shared_ptr<AudioClip> LoadClip(std::string_view resourcePath) override;
  int CreateVoice() override;
  // Starts the clip from the beginning, also after a Pause.
  void Play(int voice, const AudioClip& clip, bool loop, float volume) override;
  void Pause(int voice) override;
  void Stop(int voice) override;
  bool IsPlaying(int voice) const override;
  void SetVolume(int voice, float volume) override;
  bool Silent() const override { return false; }

 private:
  struct ChunkFreer {
    void operator()(Mix_Chunk* chunk) const;
  };

  bool ValidVoice(int voice) const { return voice >= 0 && voice < voiceCount; }
  void LogOnce(const std::string& key, const std::string& message);

  std::filesystem::path root;
  bool audioOpen = false;
  bool subsystemOpen = false;
  int frequency = FREQUENCY;
  int channels = CHANNELS;
  int bytesPerSample = 2;
  int voiceCount = 0;
  int allocatedChannels = 0;
  std::vector<std::unique_ptr<Mix_Chunk, ChunkFreer>> chunks;  // AudioClip::deviceId indexes this
  std::unordered_map<std::string, int> chunkByPath;
  std::set<std::string> loggedFailures;
};

}  // namespace ovl
