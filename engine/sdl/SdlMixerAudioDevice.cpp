#include "engine/sdl/SdlMixerAudioDevice.h"

#include <algorithm>
#include <cmath>

#include <SDL.h>
#include <SDL_mixer.h>

#include "engine/Log.h"
#include "engine/sdl/LazyLibraries.h"
#include "engine/sdl/SdlLibraries.h"

namespace ovl {

namespace {

void SetError(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
}

int ToMixerVolume(float volume) {
  if (!(volume > 0.0f)) return 0;  // also catches NaN
  return static_cast<int>(std::lround(std::min(volume, 1.0f) * MIX_MAX_VOLUME));
}

// SDL_mixer, opened by Create; a device exists only once it is.
const MixerApi& Mix() { return *LoadMixerApi(); }

}  // namespace

void SdlMixerAudioDevice::ChunkFreer::operator()(Mix_Chunk* chunk) const { Mix().FreeChunk(chunk); }

SdlMixerAudioDevice::SdlMixerAudioDevice(Key, std::filesystem::path assetsRoot) : root(std::move(assetsRoot)) {}

SdlMixerAudioDevice::~SdlMixerAudioDevice() {
  // Channels must stop before their chunks are freed, and chunks go before the device closes.
  if (audioOpen) Mix().HaltChannel(-1);
  chunks.clear();
  if (audioOpen) Mix().CloseAudio();
  if (subsystemOpen) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::unique_ptr<SdlMixerAudioDevice> SdlMixerAudioDevice::Create(const std::filesystem::path& assetsRoot,
                                                                 std::string* error) {
  std::string loadError;
  if (LoadMixerApi(&loadError) == nullptr) {
    SetError(error, "no audio: " + loadError);
    return nullptr;
  }
  auto device = std::make_unique<SdlMixerAudioDevice>(Key{}, assetsRoot);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    SetError(error, WithSdlError("no audio: SDL_InitSubSystem(SDL_INIT_AUDIO) failed"));
    return nullptr;
  }
  device->subsystemOpen = true;
  if (Mix().OpenAudio(FREQUENCY, AUDIO_S16SYS, CHANNELS, CHUNK_SAMPLES) != 0) {
    SetError(error, WithSdlError("no audio: Mix_OpenAudio failed"));
    return nullptr;
  }
  device->audioOpen = true;

  // The device may have granted a different rate or channel count; clip lengths need the real one.
  int frequency = 0;
  Uint16 format = 0;
  int channels = 0;
  if (Mix().QuerySpec(&frequency, &format, &channels) == 0 || frequency <= 0 || channels <= 0) {
    SetError(error, WithSdlError("no audio: Mix_QuerySpec failed after opening"));
    return nullptr;
  }
  device->frequency = frequency;
  device->channels = channels;
  device->bytesPerSample = std::max(1, static_cast<int>(SDL_AUDIO_BITSIZE(format)) / 8);
  device->allocatedChannels = Mix().AllocateChannels(INITIAL_VOICES);
  return device;
}

std::shared_ptr<AudioClip> SdlMixerAudioDevice::LoadClip(std::string_view resourcePath) {
  const std::string path(resourcePath);
  int id = -1;
  if (const auto found = chunkByPath.find(path); found != chunkByPath.end()) {
    id = found->second;
  } else {
    const std::filesystem::path file = FindClipFile(root, path);
    if (file.empty()) {
      const std::string base = (root / path).string();
      Log::Error("sound '" + path + "' not found: no file '" + base + ".ogg' or '" + base + ".wav'");
      return nullptr;
    }
    std::unique_ptr<Mix_Chunk, ChunkFreer> chunk(Mix().LoadWAV_RW(SDL_RWFromFile(file.string().c_str(), "rb"), 1));
    if (!chunk) {
      Log::Error(WithSdlError("sound '" + path + "' cannot be loaded from '" + file.string() + "'"));
      return nullptr;
    }
    id = static_cast<int>(chunks.size());
    chunks.push_back(std::move(chunk));
    chunkByPath.emplace(path, id);
  }

  // Mix_LoadWAV decodes Ogg Vorbis as well as WAV, whole, and converts to the device format, so
  // the length follows from the format the device opened with.
  const double bytesPerSecond = static_cast<double>(frequency) * channels * bytesPerSample;
  auto clip = std::make_shared<AudioClip>();
  clip->resourcePath = path;
  clip->lengthSeconds = static_cast<double>(chunks[static_cast<std::size_t>(id)]->alen) / bytesPerSecond;
  clip->deviceId = id;
  return clip;
}

int SdlMixerAudioDevice::CreateVoice() {
  const int voice = voiceCount;
  if (voice >= allocatedChannels) {
    const int granted = Mix().AllocateChannels(std::max(INITIAL_VOICES, allocatedChannels * 2));
    if (granted <= voice) {
      LogOnce("voices", "cannot allocate more than " + std::to_string(granted) + " mixer channels");
      return -1;
    }
    allocatedChannels = granted;
  }
  ++voiceCount;
  return voice;
}

void SdlMixerAudioDevice::Play(int voice, const AudioClip& clip, bool loop, float volume) {
  if (!ValidVoice(voice)) {
    LogOnce("play-voice", "play on voice " + std::to_string(voice) + ", which was never created");
    return;
  }
  if (clip.deviceId < 0 || clip.deviceId >= static_cast<int>(chunks.size())) {
    LogOnce("play-clip", "sound '" + clip.resourcePath + "' was not loaded by this device");
    return;
  }
  Mix().HaltChannel(voice);
  // Volume first, so the first samples do not play at the previous clip's loudness.
  Mix().Volume(voice, ToMixerVolume(volume));
  if (Mix().PlayChannelTimed(voice, chunks[static_cast<std::size_t>(clip.deviceId)].get(), loop ? -1 : 0, -1) < 0) {
    LogOnce("play:" + clip.resourcePath, WithSdlError("cannot play sound '" + clip.resourcePath + "'"));
  }
}

// Play starts over anyway, so pausing halts the channel. Mix_Pause is no help here: it marks a
// channel paused with the tick count of the moment, and in SDL's first millisecond that is 0,
// which leaves the channel playing.
void SdlMixerAudioDevice::Pause(int voice) {
  if (ValidVoice(voice)) Mix().HaltChannel(voice);
}

void SdlMixerAudioDevice::Stop(int voice) {
  if (ValidVoice(voice)) Mix().HaltChannel(voice);
}

bool SdlMixerAudioDevice::IsPlaying(int voice) const {
  return ValidVoice(voice) && Mix().Playing(voice) != 0;
}

void SdlMixerAudioDevice::SetVolume(int voice, float volume) {
  if (ValidVoice(voice)) Mix().Volume(voice, ToMixerVolume(volume));
}

void SdlMixerAudioDevice::LogOnce(const std::string& key, const std::string& message) {
  if (loggedFailures.insert(key).second) Log::Error(message);
}

}  // namespace ovl
