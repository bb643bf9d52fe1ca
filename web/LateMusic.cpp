#include "web/LateMusic.h"

#include <utility>

namespace ovl {

LateMusicAudioDevice::LateMusicAudioDevice(std::unique_ptr<AudioDevice> innerDevice, std::filesystem::path assetsRoot,
                                           std::vector<std::string> lateClips)
    : inner(std::move(innerDevice)), root(std::move(assetsRoot)), late(lateClips.begin(), lateClips.end()) {}

std::shared_ptr<AudioClip> LateMusicAudioDevice::LoadClip(std::string_view resourcePath) {
  const std::string path(resourcePath);
  if (late.count(path) == 0 || !FindClipFile(root, path).empty()) return inner->LoadClip(path);
  if (auto found = pending.find(path); found != pending.end()) return found->second;
  // A stand-in: no device handle yet, so nothing plays it.
  auto clip = std::make_shared<AudioClip>();
  clip->resourcePath = path;
  pending.emplace(path, clip);
  return clip;
}

void LateMusicAudioDevice::Poll() {
  if (pending.empty()) return;
  for (auto it = pending.begin(); it != pending.end();) {
    if (FindClipFile(root, it->first).empty()) {
      ++it;
      continue;
    }
    std::shared_ptr<AudioClip> standIn = it->second;
    it = pending.erase(it);
    const std::shared_ptr<AudioClip> loaded = inner->LoadClip(standIn->resourcePath);
    if (!loaded) {
      // Said by the device already; the stand-in stays silent.
      standIn->deviceId = -2;
      continue;
    }
    // The players hold the stand-in: from now on it is the real clip.
    standIn->deviceId = loaded->deviceId;
    standIn->lengthSeconds = loaded->lengthSeconds;
    for (auto w = wishes.begin(); w != wishes.end();) {
      if (w->second.clip == standIn) {
        // Only a loop is still wanted by the time its clip comes; a single play has long ended.
        if (w->second.loop) inner->Play(w->first, *standIn, true, w->second.volume);
        w = wishes.erase(w);
      } else {
        ++w;
      }
    }
  }
}

void LateMusicAudioDevice::Play(int voice, const AudioClip& clip, bool loop, float volume) {
  if (auto found = pending.find(clip.resourcePath); found != pending.end() && found->second.get() == &clip) {
    inner->Stop(voice);
    wishes[voice] = Wish{found->second, loop, volume};
    return;
  }
  wishes.erase(voice);
  if (clip.deviceId == -2) return;  // a late clip that could not be loaded
  inner->Play(voice, clip, loop, volume);
}

void LateMusicAudioDevice::Pause(int voice) {
  wishes.erase(voice);
  inner->Pause(voice);
}

void LateMusicAudioDevice::Stop(int voice) {
  wishes.erase(voice);
  inner->Stop(voice);
}

bool LateMusicAudioDevice::IsPlaying(int voice) const {
  if (auto w = wishes.find(voice); w != wishes.end()) return w->second.loop;
  return inner->IsPlaying(voice);
}

void LateMusicAudioDevice::SetVolume(int voice, float volume) {
  if (auto w = wishes.find(voice); w != wishes.end()) w->second.volume = volume;
  inner->SetVolume(voice, volume);
}

}  // namespace ovl
