#pragma once
// The keys of the settings store, named once. These are stored names: renaming one loses what
// players have saved under it.

#include <string_view>

namespace ovl::settings {

inline constexpr std::string_view SOUND = "sound";            // 1 sound on (the default), 0 off
inline constexpr std::string_view MUSIC = "music";            // 1 music on (the default), 0 off
inline constexpr std::string_view FIRST_PLAY = "first_play";  // 1 once the tutorial has been offered
// The rate prompt: 0 no opportunity yet, 1 one has passed, 2 the prompt has been shown.
inline constexpr std::string_view HAS_RATED = "has_rated";
inline constexpr std::string_view RATE_FLAG = "hasRated";  // the save's own "has rated" flag
// 1 once the player asked for the leaderboards: later launches sign in by themselves.
inline constexpr std::string_view WANTS_LEADERBOARDS = "wants_leaderboards";

}  // namespace ovl::settings
