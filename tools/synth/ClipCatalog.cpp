#include "ClipCatalog.h"

#include <array>

#include "MomentEffects.h"
#include "Music.h"
#include "SoundEffects.h"
#include "audio/SoundNames.h"

namespace ovl::synth {

std::string_view FileExtension(ClipFormat format) { return format == ClipFormat::Wav ? ".wav" : ".ogg"; }

std::span<const ClipRecipe> ClipCatalog() {
  // A music loop lasts at least a minute, so a long session does not hear it come round. The
  // in-game hats and the growing sweep are kept soft at the top: a bound on what lies above 8 kHz.
  static constexpr ClipLimits EFFECT{ClipKind::Effect};
  static constexpr ClipLimits SWEEP{ClipKind::Effect, 0, 0.0, -43.0};
  static constexpr ClipLimits TICK{ClipKind::TickLoop, TIMER_FRAMES};
  static constexpr ClipLimits CALM_LOOP{ClipKind::MusicLoop, 0, 60.0};
  static constexpr ClipLimits BEAT_LOOP{ClipKind::MusicLoop, 0, 60.0, -24.0};
  static const std::array<ClipRecipe, 12> CLIPS = {{
      {sounds::DEFAULT_CLICK, EFFECT, &RenderDefaultClick},
      {sounds::TAP_INGAME, EFFECT, &RenderTapIngame},
      {sounds::PERFECT_HITS[0], EFFECT, [] { return RenderPerfectHit(0); }},
      {sounds::PERFECT_HITS[1], EFFECT, [] { return RenderPerfectHit(1); }},
      {sounds::PERFECT_HITS[2], EFFECT, [] { return RenderPerfectHit(2); }},
      {sounds::GROWING, SWEEP, &RenderGrowing},
      {sounds::GAME_OVER, EFFECT, &RenderGameOver},
      {sounds::MISS, EFFECT, &RenderMiss},
      {sounds::NEW_BEST, EFFECT, &RenderNewBest},
      {sounds::TIMER, TICK, &RenderTimer, ClipFormat::Wav},
      {sounds::MENU_MUSIC, CALM_LOOP, &RenderMenuMusic, ClipFormat::Vorbis, MUSIC_QUALITY},
      {sounds::INGAME_MUSIC, BEAT_LOOP, &RenderIngameMusic, ClipFormat::Vorbis, INGAME_MUSIC_QUALITY},
  }};
  return CLIPS;
}

}  // namespace ovl::synth
