#pragma once
// What a request says, read strictly: the route and its names, the query, the bearer token, the
// display name's body, and the verifier's answer line. Pure functions of their input, so the
// fuzz target can drive them; each refusal carries a status and a one-line reason.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "server/Spans.h"

namespace ovl::server {

struct Refusal {
  int status = 400;
  std::string reason;
};

struct Route {
  enum class Kind { CreatePlayer, SetName, SubmitRound, Top, Around, Replay, Health, Metrics };
  Kind kind = Kind::Health;
  std::string board;
  std::string player;
};

// `path` is the decoded path (no query). Unknown paths are 404, a known path with another
// method 405, a malformed board or player name 400.
std::variant<Route, Refusal> ParseRoute(std::string_view method, std::string_view path);

bool IsBoardName(std::string_view text);

struct ListQuery {
  Span span = Span::All;
  std::int64_t limit = 10;
  std::int64_t offset = 0;
  std::int64_t radius = 5;
};
inline constexpr std::int64_t MAX_LIMIT = 100;
inline constexpr std::int64_t MAX_RADIUS = 50;
// The query's parameters, each given at most once; unknown ones are refused too, so a typo is
// not silently ignored.
std::variant<ListQuery, Refusal> ParseListQuery(const std::multimap<std::string, std::string>& params);

std::string EncodeCursor(std::int64_t offset);
std::optional<std::int64_t> DecodeCursor(std::string_view cursor);

// "Bearer TOKEN" with a token of the shape we hand out; a refusal (401) otherwise.
std::variant<std::string, Refusal> ParseBearer(std::string_view header);

// The body of PUT /v1/players/me: {"name": "..."}. 1 to 20 characters: letters (ASCII and the
// Latin-1 ones the game's fonts draw), digits, spaces and -_. ; not only spaces.
std::variant<std::string, Refusal> ParseNameBody(std::string_view body);

struct Outcome {
  std::int64_t score = 0;
  std::uint64_t frames = 0;
  std::string digest;
};
struct Verification {
  bool valid = false;
  std::string reason;
  std::uint64_t seed = 0;
  Outcome claimed;
  Outcome simulated;
  bool matches = false;
  bool ended = false;  // the round's end was decided within the replay's frames
};
// One line of ovalith-verifier's output; none when the line is not one it writes.
std::optional<Verification> ParseVerification(std::string_view line);

// {"error": reason} on one line.
std::string ErrorBody(std::string_view reason);

}  // namespace ovl::server
