#pragma once
// Where the online board lives: the score service's address, from the deployment settings'
// "scores_url" or the command line's --scores-url. The player's token travels to it, so it must
// be https; plain http is allowed only to this machine itself (a test, a service beside the game).

#include <string>
#include <string_view>

#include "engine/Result.h"

namespace ovl {

struct ScoresUrl {
  bool https = true;
  std::string host;  // "scores.example.org", "127.0.0.1", "::1" (without brackets)
  int port = 443;
  // "https://scores.example.org", "http://127.0.0.1:8080", "http://[::1]:8080": no trailing slash.
  std::string Base() const;
};

// "https://HOST[:PORT][/]", or "http://" with HOST a loopback address (127.0.0.0/8, [::1],
// localhost). No user, path, query or fragment; printable ASCII, at most 2048 bytes. A failure
// says what is wrong in one phrase.
Result<ScoresUrl> ParseScoresUrl(std::string_view text);

// 127.0.0.0/8 written as four decimal parts, ::1, or localhost.
bool IsLoopbackHost(std::string_view host);

}  // namespace ovl
