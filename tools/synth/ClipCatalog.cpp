#include "ClipCatalog.h"

#include <array>

#include "Music.h"
#include "SoundEffects.h"

namespace ovl::synth {

std::span<const ClipRecipe> ClipCatalog() {
  static const std::array<ClipRecipe, 10> CLIPS = {{
      {"Default_click", ClipKind::Effect, &RenderDefaultClick},
      {"Tap_ingame", ClipKind::Effect, &RenderTapIngame},
      {"Perfect_hit_01", ClipKind::Effect, [] { return RenderPerfectHit(0); }},
      {"Perfect_hit_02", ClipKind::Effect, [] { return RenderPerfectHit(1); }},
      {"Perfect_hit_03", ClipKind::Effect, [] { return RenderPerfectHit(2); }},
      {"Growing", ClipKind::Effect, &RenderGrowing},
      {"Game_over", ClipKind::Effect, &RenderGameOver},
      {"Timer", ClipKind::TickLoop, &RenderTimer, TIMER_FRAMES},
      {"Vorla_menu_music", ClipKind::MusicLoop, &RenderMenuMusic},
      {"Vorla_ingame_music", ClipKind::MusicLoop, &RenderIngameMusic},
  }};
  return CLIPS;
}

}  // namespace ovl::synth
