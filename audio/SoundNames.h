#pragma once
// The names of the game's sound clips, the one list of them: the game loads them by these
// names, and the build-time synthesiser (tools/synth) renders a file for each under them.
// Only the standard library here, so the synthesiser can include it on its own.

#include <array>
#include <string_view>

namespace ovl::sounds {

// The clips' folder inside the assets folder.
inline constexpr std::string_view FOLDER = "Sound";

inline constexpr std::string_view INGAME_MUSIC = "Vorla_ingame_music";
inline constexpr std::string_view DEFAULT_CLICK = "Default_click";
inline constexpr std::string_view TAP_INGAME = "Tap_ingame";
inline constexpr std::string_view MENU_MUSIC = "Vorla_menu_music";
inline constexpr std::string_view TIMER = "Timer";
inline constexpr std::string_view GAME_OVER = "Game_over";
inline constexpr std::string_view GROWING = "Growing";
inline constexpr std::string_view MISS = "Miss";          // the drop that left nothing of the arc
inline constexpr std::string_view NEW_BEST = "New_best";  // the game-over screen of a new best
// A clean drop plays the next of these, each a step higher.
inline constexpr std::array<std::string_view, 3> PERFECT_HITS = {"Perfect_hit_01", "Perfect_hit_02",
                                                                 "Perfect_hit_03"};

// The audio manager's players, in the order of its indices.
inline constexpr std::array<std::string_view, 9> PLAYERS = {INGAME_MUSIC, DEFAULT_CLICK, TAP_INGAME, MENU_MUSIC,
                                                            TIMER,        GAME_OVER,     GROWING,    MISS,
                                                            NEW_BEST};

}  // namespace ovl::sounds
