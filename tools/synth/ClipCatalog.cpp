#include "ClipCatalog.h"

#include <array>

#include "Music.h"
#include "SoundEffects.h"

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
  static const std::array<ClipRecipe, 10> CLIPS = {{
      {"Default_click", EFFECT, &RenderDefaultClick},
      {"Tap_ingame", EFFECT, &RenderTapIngame},
      {"Perfect_hit_01", EFFECT, [] { return RenderPerfectHit(0); }},
      {"Perfect_hit_02", EFFECT, [] { return RenderPerfectHit(1); }},
      {"Perfect_hit_03", EFFECT, [] { return RenderPerfectHit(2); }},
      {"Growing", SWEEP, &RenderGrowing},
      {"Game_over", EFFECT, &RenderGameOver},
      {"Timer", TICK, &RenderTimer, ClipFormat::Wav},
      {"Vorla_menu_music", CALM_LOOP, &RenderMenuMusic, ClipFormat::Vorbis, MUSIC_QUALITY},
      {"Vorla_ingame_music", BEAT_LOOP, &RenderIngameMusic, ClipFormat::Vorbis, MUSIC_QUALITY},
  }};
  return CLIPS;
}

}  // namespace ovl::synth
