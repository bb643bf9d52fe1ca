#pragma once
// Every sound the game makes: two looping music tracks, a looping countdown tick, short
// effects, and a three-step chime for consecutive perfect taps. One switch, the setting
// "sound", silences everything: every play request is dropped while it is off.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Singleton.h"
#include "engine/Audio.h"
#include "engine/BoundedLog.h"

namespace ovl {

class AudioManager : public Singleton<AudioManager> {
 public:
  static std::string_view TypeName() { return "AudioManager"; }

  static constexpr int gameMusicIndex = 0;
  static constexpr int clickMenuSoundIndex = 1;
  static constexpr int circleTapIndex = 2;
  static constexpr int menuMusicIndex = 3;
  static constexpr int timerIndex = 4;
  static constexpr int gameOverIndex = 5;
  static constexpr int growingIndex = 6;
  static constexpr int missIndex = 7;
  static constexpr int newBestIndex = 8;

  AudioManager();

  // Loads every clip and makes one player per clip, once, at start-up.
  void loadResources();

  static bool HasSound();
  static void SetSound(bool hasSound);
  static bool HasMusic();
  static void SetMusic(bool hasMusic);
  static void PlaySound(AudioSource& source);
  static void PlayMusic(AudioSource& source);
  static void PauseSound(AudioSource& source);
  static void StopSound(AudioSource& source);

  void PlayGameMusic();
  void RePlayGameMusic();
  void StopGameMusic();
  void PauseGameMusic();
  void PlayMenuMusic();
  void StopMenuMusic();
  void PlayTimer();
  void StopTimer();
  void PlayGameOver();
  void PlayButtonClick();
  void PlayCircleMoved();
  void PlayGrowing();
  void PlayMiss();     // the drop that left nothing of the arc
  void PlayNewBest();  // the game-over screen's new best
  void IncreasePitch();
  void ResetPitch();
  float GetGameMusicVolume();
  void SetGameMusicVolume(float volume);

  int CurrentTapPitchIndex() const { return currentTapPitchIndex; }
  const std::vector<std::string>& SoundLocations() const { return soundLocations; }
  const std::vector<std::string>& PerfectHitSoundLocations() const { return perfectHitSoundLocations; }
  // The players in table order (main table, then the perfect-hit table), for reports.
  std::vector<std::pair<std::string, AudioSource*>> Players() const;
  // The requests in order, with the frame each came in: [812, "IncreasePitch"]. The log keeps the
  // newest REQUEST_LOG_BOUND of them (a minute of play asks for about 200, the longest test a few
  // thousand) and counts those it let go; it never allocates as it records.
  static constexpr std::size_t REQUEST_LOG_BOUND = 16384;
  const std::vector<std::pair<std::uint64_t, std::string>>& RequestLog() const;
  std::uint64_t DroppedRequests() const { return requestLog.Dropped(); }

 private:
  void Record(const char* operation);  // the operation's own name, a literal
  void PopulateSounds(std::vector<AudioSource*>& sources, std::vector<std::shared_ptr<AudioClip>>& clips,
                      const std::vector<std::string>& locations);
  AudioSource* Source(int index) const;

  std::vector<std::string> soundLocations;
  std::vector<std::string> perfectHitSoundLocations;
  std::vector<std::shared_ptr<AudioClip>> audioClips;
  std::vector<AudioSource*> audioSources;
  std::vector<std::shared_ptr<AudioClip>> perfectHitAudioClips;
  std::vector<AudioSource*> perfectHitAudioSources;
  int currentTapPitchIndex = 0;
  struct Request {
    std::uint64_t frame;
    const char* operation;
  };
  BoundedLog<Request> requestLog{REQUEST_LOG_BOUND};
  // RequestLog()'s text, made when it is read after a new request.
  mutable std::vector<std::pair<std::uint64_t, std::string>> requestLogText;
  mutable std::uint64_t requestLogTextAt = 0;
};

}  // namespace ovl
