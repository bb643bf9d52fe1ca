#pragma once
// Audio: clips loaded by resource path ("Sound/Tap_ingame" is Sound/Tap_ingame.ogg under the
// assets folder, or Sound/Tap_ingame.wav when there is no .ogg) and players with play, pause,
// stop, is-playing, volume and looping.
// The device behind them is the backend's: SDL_mixer in the window, a silent one offscreen
// that keeps the same players' state and records what they were asked to do.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/BoundedLog.h"
#include "engine/Component.h"

namespace ovl {

struct AudioClip {
  std::string resourcePath;  // "Sound/Timer"
  double lengthSeconds = 0.0;
  int deviceId = -1;         // the backend's handle
};

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  // Null when the resource is missing or is not audio.
  virtual std::shared_ptr<AudioClip> LoadClip(std::string_view resourcePath) = 0;
  virtual int CreateVoice() = 0;
  virtual void Play(int voice, const AudioClip& clip, bool loop, float volume) = 0;
  virtual void Pause(int voice) = 0;
  virtual void Stop(int voice) = 0;
  virtual bool IsPlaying(int voice) const = 0;
  virtual void SetVolume(int voice, float volume) = 0;
  virtual bool Silent() const = 0;
};

// The file a resource path names under the assets root: <path>.ogg when there is one, else
// <path>.wav; empty when there is neither.
std::filesystem::path FindClipFile(const std::filesystem::path& assetsRoot, std::string_view resourcePath);

// Reads the length of a PCM WAV file from its header; 0 when it is not one.
double WavLengthSeconds(const std::filesystem::path& file);

// The exact length of an Ogg Vorbis file: the granule position of its last page over the rate in
// its identification header. 0 when it is not one.
double OggVorbisLengthSeconds(const std::filesystem::path& file);

// Either of the above, by the file's extension.
double ClipLengthSeconds(const std::filesystem::path& file);

// Keeps every player's state against game time, plays nothing.
class SilentAudioDevice : public AudioDevice {
 public:
  explicit SilentAudioDevice(std::filesystem::path assetsRoot);
  std::shared_ptr<AudioClip> LoadClip(std::string_view resourcePath) override;
  int CreateVoice() override;
  void Play(int voice, const AudioClip& clip, bool loop, float volume) override;
  void Pause(int voice) override;
  void Stop(int voice) override;
  bool IsPlaying(int voice) const override;
  void SetVolume(int voice, float volume) override;
  bool Silent() const override { return true; }

  // What the players were asked to do, in order: "play Sound/Timer", "pause ...", "stop ...". The
  // record keeps the newest REQUEST_BOUND requests (far more than any test makes: a minute of play
  // makes about 150) and counts those it let go; it never allocates as it records.
  static constexpr std::size_t REQUEST_BOUND = 16384;
  const std::vector<std::string>& Requests() const;
  std::uint64_t DroppedRequests() const { return requests.Dropped(); }

 private:
  struct Voice {
    bool playing = false;
    bool loop = false;
    double startedAt = 0.0;
    double length = 0.0;
    std::string clip;
  };
  void Record(const char* action, int voice);
  std::filesystem::path root;
  std::vector<Voice> voices;
  struct Request {
    const char* action;  // a literal
    std::uint32_t clip;  // in clipNames
  };
  std::vector<std::string> clipNames;  // every clip a request has named, each once
  BoundedLog<Request> requests{REQUEST_BOUND};
  // Requests()'s text, made when it is read after a new request.
  mutable std::vector<std::string> requestText;
  mutable std::uint64_t requestTextAt = 0;
};

// A player on a scene object. Two-dimensional, never starts by itself.
class AudioSource : public Component {
 public:
  std::shared_ptr<AudioClip> clip;
  float volume = 1.0f;
  bool loop = false;
  bool playOnAwake = false;
  float spatialBlend = 0.0f;

  void Awake() override;
  void Play();
  void Pause();
  void Stop();
  bool IsPlaying() const;
  void SetVolume(float value);

 private:
  int voice = -1;
};

}  // namespace ovl
