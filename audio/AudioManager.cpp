/*
 * Turns named play and stop requests into calls on a fixed set of audio players, one for each
 * clip. The constructor builds only the clip paths; loadResources then creates the players, and
 * until it has run, requests are logged but make no sound. A request is first recorded with its
 * frame number, then looks up its player by index, and starts it only if the stored sound setting
 * is on. Stopping and pausing skip that setting. The perfect-tap chime keeps its own position,
 * which advances with each request until it is reset.
 */
#include "audio/AudioManager.h"

#include "audio/SoundNames.h"
#include "data/SettingsKeys.h"
#include "engine/PlayerPrefs.h"
#include "engine/Time.h"

namespace ovl {

namespace {
// "Sound/<name>": where a clip is, as the audio device loads it.
template <std::size_t N>
std::vector<std::string> Locations(const std::array<std::string_view, N>& names) {
  std::vector<std::string> locations;
  for (std::string_view name : names) locations.push_back(std::string(sounds::FOLDER) + "/" + std::string(name));
  return locations;
}
}  // namespace

// The order of sounds::PLAYERS must match the index constants in the header: entry 0 is the
// in-game music and entry 4 the timer. Reordering one without the other plays the wrong clip.
AudioManager::AudioManager()
    : soundLocations(Locations(sounds::PLAYERS)), perfectHitSoundLocations(Locations(sounds::PERFECT_HITS)) {}

// The log stores the pointer, not the text, so the name must outlive the log, as a string literal
// does.
void AudioManager::Record(const char* operation) { requestLog.Add({Time::FrameCount(), operation}); }

// Rebuilds the text only when the log's count or size differs from the last build. The returned
// reference is to that cached vector, so a later call can change what an earlier caller still
// holds.
const std::vector<std::pair<std::uint64_t, std::string>>& AudioManager::RequestLog() const {
  if (requestLogTextAt != requestLog.Added() || requestLogText.size() != requestLog.Size()) {
    requestLogText.clear();
    requestLog.ForEach([&](const Request& r) { requestLogText.emplace_back(r.frame, r.operation); });
    requestLogTextAt = requestLog.Added();
  }
  return requestLogText;
}

// Sizes the tables first because PopulateSounds loops over the number of source slots. Each call
// adds new components to the owner, so call it only once.
void AudioManager::loadResources() {
  audioSources.assign(soundLocations.size(), nullptr);
  audioClips.assign(soundLocations.size(), nullptr);
  perfectHitAudioSources.assign(perfectHitSoundLocations.size(), nullptr);
  perfectHitAudioClips.assign(perfectHitSoundLocations.size(), nullptr);
  PopulateSounds(audioSources, audioClips, soundLocations);
  PopulateSounds(perfectHitAudioSources, perfectHitAudioClips, perfectHitSoundLocations);
  // These settings must follow PopulateSounds, which creates the players and gives each full
  // volume. The indices need no bounds check, as the main table has nine entries.
  for (int index : {gameMusicIndex, menuMusicIndex}) {
    audioSources[index]->volume = 0.7f;
    audioSources[index]->loop = true;
  }
  audioSources[timerIndex]->loop = true;
}

void AudioManager::PopulateSounds(std::vector<AudioSource*>& sources, std::vector<std::shared_ptr<AudioClip>>& clips,
                                  const std::vector<std::string>& locations) {
  Engine& engine = Engine::Current();
  for (std::size_t i = 0; i < sources.size(); ++i) {
    // A missing clip leaves its slot empty; its player exists and plays silence.
    clips[i] = engine.audio ? engine.audio->LoadClip(locations[i]) : nullptr;
    // The component is attached to the owner object; the manager keeps a plain pointer and never
    // frees it.
    AudioSource& source = Owner().AddComponent<AudioSource>();
    source.spatialBlend = 0.0f;
    source.playOnAwake = false;
    source.volume = 1.0f;
    source.clip = clips[i];
    sources[i] = &source;
  }
}

// Returns null for an index outside the table. Before loadResources the table is empty, so every
// request that goes through here does nothing.
AudioSource* AudioManager::Source(int index) const {
  return index >= 0 && index < static_cast<int>(audioSources.size()) ? audioSources[index] : nullptr;
}

// A missing setting counts as on, and any stored value other than 1 counts as off.
bool AudioManager::HasSound() { return PlayerPrefs::GetInt(settings::SOUND, 1) == 1; }

// The setting is written first because PlayMenuMusic reads it back through HasSound; in the other
// order, switching sound on would leave the menu silent. Without a manager instance the choice is
// still saved.
void AudioManager::SetSound(bool hasSound) {
  PlayerPrefs::SetInt(settings::SOUND, hasSound ? 1 : 0);
  if (AudioManager* audio = Instance()) {
    if (hasSound) {
      audio->PlayMenuMusic();
    } else {
      audio->StopMenuMusic();
    }
  }
  PlayerPrefs::Save();
}

bool AudioManager::HasMusic() { return PlayerPrefs::GetInt(settings::MUSIC, 1) == 1; }

void AudioManager::SetMusic(bool hasMusic) {
  PlayerPrefs::SetInt(settings::MUSIC, hasMusic ? 1 : 0);
  PlayerPrefs::Save();
}

void AudioManager::PlaySound(AudioSource& source) {
  if (HasSound()) source.Play();
}

void AudioManager::PlayMusic(AudioSource& source) {
  if (HasSound()) source.Play();
}

void AudioManager::PauseSound(AudioSource& source) { source.Pause(); }
void AudioManager::StopSound(AudioSource& source) { source.Stop(); }

// A request while the track is already playing leaves it alone, so callers may repeat it freely.
void AudioManager::PlayGameMusic() {
  Record("PlayGameMusic");
  if (AudioSource* s = Source(gameMusicIndex); s != nullptr && !s->IsPlaying()) PlayMusic(*s);
}

// Unlike PlayGameMusic, calls Play even when the track is already playing.
void AudioManager::RePlayGameMusic() {
  Record("RePlayGameMusic");
  if (AudioSource* s = Source(gameMusicIndex)) PlayMusic(*s);
}

void AudioManager::StopGameMusic() {
  Record("StopGameMusic");
  if (AudioSource* s = Source(gameMusicIndex); s != nullptr && s->IsPlaying()) StopSound(*s);
}

void AudioManager::PauseGameMusic() {
  Record("PauseGameMusic");
  if (AudioSource* s = Source(gameMusicIndex); s != nullptr && s->IsPlaying()) PauseSound(*s);
}

void AudioManager::PlayMenuMusic() {
  Record("PlayMenuMusic");
  if (AudioSource* s = Source(menuMusicIndex); s != nullptr && !s->IsPlaying()) PlayMusic(*s);
}

void AudioManager::StopMenuMusic() {
  Record("StopMenuMusic");
  if (AudioSource* s = Source(menuMusicIndex); s != nullptr && s->IsPlaying()) StopSound(*s);
}

// The tick loops, so it goes on until StopTimer.
void AudioManager::PlayTimer() {
  Record("PlayTimer");
  if (AudioSource* s = Source(timerIndex); s != nullptr && !s->IsPlaying()) PlaySound(*s);
}

void AudioManager::StopTimer() {
  Record("StopTimer");
  if (AudioSource* s = Source(timerIndex); s != nullptr && s->IsPlaying()) StopSound(*s);
}

void AudioManager::PlayGameOver() {
  Record("PlayGameOver");
  if (AudioSource* s = Source(gameOverIndex); s != nullptr && !s->IsPlaying()) PlaySound(*s);
}

// Short effects have no playing check, so each of two quick clicks reaches Play.
void AudioManager::PlayButtonClick() {
  Record("PlayButtonClick");
  if (AudioSource* s = Source(clickMenuSoundIndex)) PlaySound(*s);
}

void AudioManager::PlayCircleMoved() {
  Record("PlayCircleMoved");
  if (AudioSource* s = Source(circleTapIndex)) PlaySound(*s);
}

void AudioManager::PlayGrowing() {
  Record("PlayGrowing");
  if (AudioSource* s = Source(growingIndex)) PlaySound(*s);
}

void AudioManager::PlayMiss() {
  Record("PlayMiss");
  if (AudioSource* s = Source(missIndex)) PlaySound(*s);
}

void AudioManager::PlayNewBest() {
  Record("PlayNewBest");
  if (AudioSource* s = Source(newBestIndex)) PlaySound(*s);
}

// Plays the current chime, then moves on, stopping at the last. With three clips, four calls after
// a reset play 0, 1, 2 and 2. The step limit comes from the path table, filled in the constructor,
// so the position also advances before the players exist.
void AudioManager::IncreasePitch() {
  Record("IncreasePitch");
  const int count = static_cast<int>(perfectHitAudioSources.size());
  if (currentTapPitchIndex >= 0 && currentTapPitchIndex < count) PlaySound(*perfectHitAudioSources[currentTapPitchIndex]);
  // The chime steps on even while sound is off.
  if (currentTapPitchIndex < static_cast<int>(perfectHitSoundLocations.size()) - 1) currentTapPitchIndex += 1;
}

void AudioManager::ResetPitch() {
  Record("ResetPitch");
  currentTapPitchIndex = 0;
}

// Gives the player's own volume, whatever the sound setting: 0.7 after loading until something
// changes it, and 0 before.
float AudioManager::GetGameMusicVolume() {
  AudioSource* s = Source(gameMusicIndex);
  return s != nullptr ? s->volume : 0.0f;
}

// A change asked for while the track is not playing is logged but dropped, not kept for later.
void AudioManager::SetGameMusicVolume(float volume) {
  Record("SetGameMusicVolume");
  if (AudioSource* s = Source(gameMusicIndex); s != nullptr && s->IsPlaying()) s->SetVolume(volume);
}

// Loops over the players, not the paths, so the list is empty until loadResources has run.
std::vector<std::pair<std::string, AudioSource*>> AudioManager::Players() const {
  std::vector<std::pair<std::string, AudioSource*>> players;
  for (std::size_t i = 0; i < audioSources.size(); ++i) players.emplace_back(soundLocations[i], audioSources[i]);
  for (std::size_t i = 0; i < perfectHitAudioSources.size(); ++i)
    players.emplace_back(perfectHitSoundLocations[i], perfectHitAudioSources[i]);
  return players;
}

}  // namespace ovl
