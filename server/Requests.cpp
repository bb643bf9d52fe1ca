/*
 * Turns untrusted text, from HTTP requests and from the verifier's output, into checked values.
 * Each parser gives back either a complete value or a refusal (or nothing), so callers need no
 * checks of form afterwards. No state is shared, and JSON is parsed without exceptions so that bad
 * input takes the same return path as other refusals. The route is parsed first, as it decides
 * which of the query, token and body parsers apply.
 */
#include "server/Requests.h"

#include <nlohmann/json.hpp>

#include <vector>

#include "platform/OnlineBoard.h"
#include "server/Crypto.h"
#include "server/ScoreStore.h"

namespace ovl::server {

namespace {
// Expects a path that starts with a slash, which it skips. Empty segments are kept: "/v1/boards/"
// gives "v1", "boards" and "", so a trailing slash changes the count and does not pass for the
// shorter path. The parts are views into `path` and must not outlive it.
std::vector<std::string_view> Split(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 1;
  while (start <= path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
    parts.push_back(path.substr(start, end - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return parts;
}

Refusal NotFound() { return {404, "no such resource"}; }
Refusal WrongMethod() { return {405, "method not allowed here"}; }

// Reads a non-negative decimal of at most 9 digits.
std::optional<std::int64_t> Count(std::string_view text) {
  // Nine digits cap the value at 999999999, so the sum below cannot overflow. A sign is refused,
  // leading zeros are not.
  if (text.empty() || text.size() > 9) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

// Compares ASCII ranges directly, so the result does not depend on the locale. As a name cannot
// hold a space, the space-separated key of the top-page cache keeps the board apart from what
// follows it.
bool IsBoardName(std::string_view text) {
  if (text.empty() || text.size() > 64) return false;
  for (const char c : text)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
      return false;
  return true;
}

std::variant<Route, Refusal> ParseRoute(std::string_view method, std::string_view path) {
  if (path.empty() || path[0] != '/') return Refusal{400, "the path must start with /"};
  // HEAD is routed like GET, so wherever reading is allowed both methods are.
  const bool get = method == "GET" || method == "HEAD";
  if (path == "/healthz") return get ? std::variant<Route, Refusal>(Route{Route::Kind::Health, {}, {}}) : WrongMethod();
  if (path == "/metrics") return get ? std::variant<Route, Refusal>(Route{Route::Kind::Metrics, {}, {}}) : WrongMethod();
  const auto parts = Split(path);
  // The size test must come first, since parts[1] is read from here on.
  if (parts.size() < 2 || parts[0] != "v1") return NotFound();
  if (parts[1] == "players") {
    if (parts.size() == 2) {
      if (method != "POST") return WrongMethod();
      return Route{Route::Kind::CreatePlayer, {}, {}};
    }
    if (parts.size() == 3 && parts[2] == "me") {
      if (method != "PUT") return WrongMethod();
      return Route{Route::Kind::SetName, {}, {}};
    }
    return NotFound();
  }
  if (parts[1] != "boards" || parts.size() < 3) return NotFound();
  // The board name is checked before the rest of the path and the method, so a malformed name
  // gives 400 even where the remaining path would be 404 or 405.
  if (!IsBoardName(parts[2])) return Refusal{400, "a board name is 1 to 64 letters, digits, - or _"};
  Route route;
  route.board = std::string(parts[2]);
  if (parts.size() == 3) {
    if (!get) return WrongMethod();
    route.kind = Route::Kind::Top;
    return route;
  }
  if (parts.size() == 4 && parts[3] == "rounds") {
    if (method != "POST") return WrongMethod();
    route.kind = Route::Kind::SubmitRound;
    return route;
  }
  // The two shapes are /v1/boards/B/around/P and /v1/boards/B/players/P/replay. In both the player
  // is parts[4], which is why the checks below can be shared.
  const bool around = parts.size() == 5 && parts[3] == "around";
  const bool replay = parts.size() == 6 && parts[3] == "players" && parts[5] == "replay";
  if (!around && !replay) return NotFound();
  if (!get) return WrongMethod();
  if (!IsPlayerId(parts[4])) return Refusal{400, "a player id is 32 lowercase hex digits"};
  route.player = std::string(parts[4]);
  route.kind = around ? Route::Kind::Around : Route::Kind::Replay;
  return route;
}

// Offset 20 is written as "o:20" and then encoded. The prefix lets DecodeCursor turn down other
// text that happens to be valid base64url.
std::string EncodeCursor(std::int64_t offset) { return Base64UrlEncode("o:" + std::to_string(offset)); }

std::optional<std::int64_t> DecodeCursor(std::string_view cursor) {
  // The longest cursor that can be accepted, "o:" with nine digits, is 11 bytes and needs at most
  // 16 characters even with padding; longer input is refused before decoding.
  if (cursor.size() > 16) return std::nullopt;
  const auto text = Base64UrlDecode(cursor);
  // Three bytes are the prefix and at least one digit. Count refuses a minus sign, so a decoded
  // offset is not negative.
  if (!text || text->size() < 3 || text->compare(0, 2, "o:") != 0) return std::nullopt;
  return Count(std::string_view(*text).substr(2));
}

// Parameters that are absent keep the defaults of ListQuery. The same set is accepted for each
// listing, whether or not that listing uses all of them.
std::variant<ListQuery, Refusal> ParseListQuery(const std::multimap<std::string, std::string>& params) {
  ListQuery query;
  for (auto it = params.begin(); it != params.end(); ++it) {
    // A multimap keeps repeated keys; refusing them avoids having to choose which value counts.
    if (params.count(it->first) > 1) return Refusal{400, "a query parameter is given twice"};
    const std::string& value = it->second;
    if (it->first == "span") {
      const auto span = ParseSpan(value);
      if (!span) return Refusal{400, "span is day, week or all"};
      query.span = *span;
    } else if (it->first == "limit") {
      const auto limit = Count(value);
      if (!limit || *limit < 1 || *limit > MAX_LIMIT) return Refusal{400, "limit is a whole number from 1 to 100"};
      query.limit = *limit;
    } else if (it->first == "cursor") {
      const auto offset = DecodeCursor(value);
      if (!offset) return Refusal{400, "the cursor is not one this service gave"};
      query.offset = *offset;
    } else if (it->first == "radius") {
      const auto radius = Count(value);
      // Zero is a valid radius, unlike a limit, which starts at 1.
      if (!radius || *radius > MAX_RADIUS) return Refusal{400, "radius is a whole number from 0 to 50"};
      query.radius = *radius;
    } else {
      return Refusal{400, "unknown query parameter"};
    }
  }
  return query;
}

std::variant<std::string, Refusal> ParseBearer(std::string_view header) {
  // One refusal serves every failure here, and the service gives the same status and text for an
  // unknown token, so the answer does not tell a malformed token from a wrong one.
  const Refusal refused{401, "a valid bearer token is needed"};
  constexpr std::string_view PREFIX = "Bearer ";
  if (header.size() <= PREFIX.size() || header.substr(0, PREFIX.size()) != PREFIX) return refused;
  const std::string_view token = header.substr(PREFIX.size());
  // player id, a dot, 64 hex digits
  if (token.size() != 32 + 1 + 64 || token[32] != '.') return refused;
  // Index 32 is the dot, already checked. Uppercase hex is refused. This proves only the token's
  // form; whether it belongs to a player is for the store to say.
  for (std::size_t i = 0; i < token.size(); ++i) {
    const char c = token[i];
    if (i == 32) continue;
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return refused;
  }
  return std::string(token);
}

std::variant<std::string, Refusal> ParseNameBody(std::string_view body) {
  // The limit is in bytes and is applied before parsing, so a large body costs no JSON work.
  if (body.size() > 1024) return Refusal{400, "the body is too long for a name"};
  // The third argument turns exceptions off; a syntax error then yields a discarded value, tested
  // on the next line.
  const nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
  if (json.is_discarded()) return Refusal{400, "the body is not JSON"};
  // Exactly one member is allowed, so a misspelt or extra field is refused rather than ignored.
  if (!json.is_object() || json.size() != 1 || !json.contains("name")) return Refusal{400, "the body is {\"name\": \"...\"}"};
  if (!json["name"].is_string()) return Refusal{400, "the name must be a string"};
  const std::string name = json["name"].get<std::string>();
  // One rule for the game and the service: the game checks a name before it sends it.
  if (const auto problem = NameProblem(name)) return Refusal{400, *problem};
  return name;
}

// Nothing is returned unless every field that is needed is present with the right type. A verdict
// of invalid needs only `valid`, with `reason` optional; a valid one must carry all the rest.
std::optional<Verification> ParseVerification(std::string_view line) {
  const nlohmann::json json = nlohmann::json::parse(line, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  Verification v;
  const auto outcome = [](const nlohmann::json& o, Outcome& out) {
    if (!o.is_object()) return false;
    const auto score = o.find("score");
    const auto frames = o.find("frames");
    const auto digest = o.find("digest");
    // The JSON library holds non-negative integers as unsigned and negative ones as signed. So a
    // score may be negative here, while a frame count of -1 or 1.5 makes the line unusable.
    if (score == o.end() || !score->is_number_integer() || frames == o.end() || !frames->is_number_unsigned() ||
        digest == o.end() || !digest->is_string())
      return false;
    out.score = score->get<std::int64_t>();
    out.frames = frames->get<std::uint64_t>();
    out.digest = digest->get<std::string>();
    for (const char c : out.digest)
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    // The digest has passed the lowercase hex test by now; its length has to be from 8 to 128
    // digits.
    return out.digest.size() >= 8 && out.digest.size() <= 128;
  };
  const auto valid = json.find("valid");
  if (valid == json.end() || !valid->is_boolean()) return std::nullopt;
  v.valid = valid->get<bool>();
  if (const auto reason = json.find("reason"); reason != json.end()) {
    if (!reason->is_string()) return std::nullopt;
    v.reason = reason->get<std::string>();
  }
  // The other fields keep their defaults for an invalid replay, so callers must look at `valid`
  // before using them.
  if (!v.valid) return v;
  const auto seed = json.find("seed");
  const auto matches = json.find("matches");
  const auto ended = json.find("ended");
  if (seed == json.end() || !seed->is_number_unsigned() || matches == json.end() || !matches->is_boolean() ||
      ended == json.end() || !ended->is_boolean())
    return std::nullopt;
  v.seed = seed->get<std::uint64_t>();
  v.matches = matches->get<bool>();
  v.ended = ended->get<bool>();
  // The order matters: on a const object, operator[] with an absent key is undefined, so
  // contains() has to run first for both members.
  if (!json.contains("claimed") || !json.contains("simulated") || !outcome(json["claimed"], v.claimed) ||
      !outcome(json["simulated"], v.simulated))
    return std::nullopt;
  return v;
}

// Bytes that are not valid UTF-8 are replaced, where dump() would otherwise throw. Reasons can
// include text from elsewhere, such as the verifier's own reason.
std::string ErrorBody(std::string_view reason) {
  // dump() escapes control characters and never breaks the line.
  return nlohmann::json{{"error", std::string(reason)}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace ovl::server
