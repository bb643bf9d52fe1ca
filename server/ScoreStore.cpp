/*
 * Turns each score board operation into Redis commands or Lua scripts and unpacks the replies; the
 * object itself holds only the pool and the settings. RecordRound hands a script eight keys, and
 * the script decides and writes in one step; the method then waits for replicas if told to and
 * parses the answer text. Top and Around run reading scripts whose flat replies Rows turns into
 * rows. Score and arrival time travel as one packed sort value, split again on the way out. Day
 * and week keys follow from the time the caller passes, so writing and reading need the same
 * clock.
 */
#include "server/ScoreStore.h"

#include <cstdlib>
#include <sstream>

#include "server/Crypto.h"

namespace ovl::server {

namespace {
// One round, atomically: a round seen before gives its first answer again (or is another
// player's); otherwise the score goes into the three spans with ZADD GT (best kept), the replay
// is kept where it became the best, and the answer is remembered with the round.
// A round is remembered for a short while (retries come within minutes); a replay that became a
// best somewhere keeps its owner as long as it is kept, so a copy of a watchable best replay is
// refused for as long as anyone can download it.
// KEYS: round, day, week, all, replay day, replay week, replay all, owner
// ARGV: player, sort value, replay bytes, day expiry, week expiry, round expiry (seconds), now
constexpr const char* RECORD_SCRIPT = R"lua(
local owner = redis.call('HGET', KEYS[1], 'player')
if owner then
  if owner ~= ARGV[1] then return {'other', ''} end
  return {'repeat', redis.call('HGET', KEYS[1], 'answer')}
end
local kept = redis.call('GET', KEYS[8])
if kept and kept ~= ARGV[1] then return {'other', ''} end
local expireAt = {ARGV[4], ARGV[5], false}
local parts = {ARGV[7]}
local ownerUntil = nil
local ownerForever = false
for i = 1, 3 do
  local changed = redis.call('ZADD', KEYS[1 + i], 'GT', 'CH', ARGV[2], ARGV[1])
  if changed == 1 then
    redis.call('SET', KEYS[4 + i], ARGV[3])
    if expireAt[i] then
      if not ownerUntil or tonumber(expireAt[i]) > tonumber(ownerUntil) then ownerUntil = expireAt[i] end
    else
      ownerForever = true
    end
  end
  if expireAt[i] then
    redis.call('EXPIREAT', KEYS[1 + i], expireAt[i])
    redis.call('EXPIREAT', KEYS[4 + i], expireAt[i])
  end
  parts[#parts + 1] = tostring(changed)
  parts[#parts + 1] = tostring(redis.call('ZREVRANK', KEYS[1 + i], ARGV[1]))
  parts[#parts + 1] = redis.call('ZSCORE', KEYS[1 + i], ARGV[1])
end
if ownerForever then
  redis.call('SET', KEYS[8], ARGV[1])
elseif ownerUntil then
  redis.call('SET', KEYS[8], ARGV[1], 'EXAT', ownerUntil)
end
local answer = table.concat(parts, ' ')
redis.call('HSET', KEYS[1], 'player', ARGV[1], 'answer', answer)
redis.call('EXPIRE', KEYS[1], ARGV[6])
return {'new', answer}
)lua";

// KEYS: board, names. ARGV: first index, last index. Answers the first index, then
// player, sort value, name for each row.
constexpr const char* RANGE_SCRIPT = R"lua(
local rows = redis.call('ZREVRANGE', KEYS[1], ARGV[1], ARGV[2], 'WITHSCORES')
local out = {ARGV[1]}
for i = 1, #rows, 2 do
  out[#out + 1] = rows[i]
  out[#out + 1] = rows[i + 1]
  out[#out + 1] = redis.call('HGET', KEYS[2], rows[i]) or ''
end
return out
)lua";

// KEYS: board, names. ARGV: player, radius. Nothing when the player has no row.
constexpr const char* AROUND_SCRIPT = R"lua(
local rank = redis.call('ZREVRANK', KEYS[1], ARGV[1])
if not rank then return false end
local first = math.max(0, rank - tonumber(ARGV[2]))
local rows = redis.call('ZREVRANGE', KEYS[1], first, rank + tonumber(ARGV[2]), 'WITHSCORES')
local out = {tostring(first)}
for i = 1, #rows, 2 do
  out[#out + 1] = rows[i]
  out[#out + 1] = rows[i + 1]
  out[#out + 1] = redis.call('HGET', KEYS[2], rows[i]) or ''
end
return out
)lua";

// Text that does not start with a number gives 0. strtod also reads an exponent form such as
// 1.5e+15, where an integer parser would stop at the dot.
std::uint64_t ParseSortValue(const std::string& text) {
  // Sorted-set scores come back as decimal doubles; ours are integers below 2^53.
  return static_cast<std::uint64_t>(std::strtod(text.c_str(), nullptr));
}

constexpr int DAY_SECONDS = 86400;

// Upper-case digits are refused, so an id has just one spelling and therefore one key.
bool IsHex(std::string_view text, std::size_t size) {
  if (text.size() != size) return false;
  for (const char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}
}  // namespace

// The length must match RandomHex(16) in CreatePlayer, at two digits a byte; otherwise
// Authenticate would refuse every new token.
bool IsPlayerId(std::string_view text) { return IsHex(text, 32); }

// Any two times in the same period give the same key. The all-time board has no period part, so
// its key ignores the time.
std::string ScoreStore::BoardKey(const std::string& board, Span span, UnixSeconds at) {
  // Built piece by piece (g++ 12 warns of a false overlap in a chain of temporaries).
  std::string key = "ovalith:board:{";
  key += board;
  key += "}:";
  key += SpanName(span);
  if (span != Span::All) {
    key += ':';
    key += SpanPeriod(span, at);
  }
  return key;
}

// Follows BoardKey's period, so a replay belongs to the same day or week as its board. With the
// player last, there is one replay per player and period, and a new best overwrites it.
std::string ScoreStore::ReplayKey(const std::string& board, Span span, UnixSeconds at, const std::string& player) {
  std::string key = "ovalith:replay:{";
  key += board;
  key += "}:";
  key += SpanName(span);
  if (span != Span::All) {
    key += ':';
    key += SpanPeriod(span, at);
  }
  key += ':';
  key += player;
  return key;
}

// Names the same round as RoundKey but lives under its own key, because the two expire at
// different times.
std::string ScoreStore::OwnerKey(const std::string& board, const std::string& digest, std::uint64_t seed) {
  return "ovalith:owner:{" + board + "}:" + digest + ":" + std::to_string(seed);
}

std::string ScoreStore::PlayerKey(const std::string& player) { return "ovalith:player:" + player; }

// The player is left out on purpose: the same replay sent by someone else must meet the first
// sender's key, which is how the script finds the other owner.
std::string ScoreStore::RoundKey(const std::string& board, const std::string& digest, std::uint64_t seed) {
  return "ovalith:round:{" + board + "}:" + digest + ":" + std::to_string(seed);
}

// The token is the id, a dot and the secret: 32 + 1 + 64 = 97 characters. It leaves here once and
// cannot be rebuilt from what Redis holds.
NewPlayer ScoreStore::CreatePlayer(UnixSeconds now) {
  NewPlayer created;
  created.player = RandomHex(16);
  const std::string secret = RandomHex(32);
  created.token = created.player + "." + secret;
  // Only the hash of the secret is kept.
  const RedisReply reply =
      redis_.Run({"HSET", PlayerKey(created.player), "token_sha256", Sha256Hex(secret), "created", std::to_string(now)});
  if (reply.type == RedisReply::Type::Error) throw RedisCommandError("creating a player failed");
  return created;
}

std::optional<std::string> ScoreStore::Authenticate(const std::string& token) {
  const auto dot = token.find('.');
  if (dot == std::string::npos) return std::nullopt;
  const std::string player = token.substr(0, dot);
  const std::string secret = token.substr(dot + 1);
  // The shape is checked before a key is built, so arbitrary client text never becomes part of a
  // key. A second dot lands in the secret and fails here.
  if (!IsPlayerId(player) || !IsHex(secret, 64)) return std::nullopt;
  const RedisReply stored = redis_.Run({"HGET", PlayerKey(player), "token_sha256"});
  // A player who does not exist has no hash to compare and ends here like a malformed token.
  if (stored.type != RedisReply::Type::String) return std::nullopt;
  if (!ConstantTimeEqual(Sha256Hex(secret), stored.text)) return std::nullopt;
  return player;
}

// Names sit in one hash shared by all boards and are looked up while a page is read, so a new name
// needs no change to any board.
void ScoreStore::SetName(const std::string& player, const std::string& name) {
  const RedisReply reply = redis_.Run({"HSET", NAMES_KEY, player, name});
  if (reply.type == RedisReply::Type::Error) throw RedisCommandError("setting a name failed");
}

RoundRecord ScoreStore::RecordRound(const std::string& board, const std::string& player, std::int64_t score,
                                    const std::string& digest, std::uint64_t seed, const std::string& replay,
                                    UnixSeconds now) {
  // The order is fixed by the script: it reaches boards as KEYS[1 + i] and replays as KEYS[4 + i]
  // for day, week and all, and the owner as KEYS[8].
  const std::vector<std::string> keys{RoundKey(board, digest, seed),
                                      BoardKey(board, Span::Day, now),
                                      BoardKey(board, Span::Week, now),
                                      BoardKey(board, Span::All, now),
                                      ReplayKey(board, Span::Day, now, player),
                                      ReplayKey(board, Span::Week, now, player),
                                      ReplayKey(board, Span::All, now, player),
                                      OwnerKey(board, digest, seed)};
  // Expiries are moments counted from the span's end, so later rounds in the same span set the
  // same moment again and do not prolong it. With 7 days kept, a day board goes 604800 seconds
  // after its day ends.
  const UnixSeconds dayExpiry = *SpanEnd(Span::Day, now) + settings_.dayKeptDays * DAY_SECONDS;
  const UnixSeconds weekExpiry = *SpanEnd(Span::Week, now) + settings_.weekKeptDays * DAY_SECONDS;
  // The round's own expiry is a duration, unlike the two before it: the script gives it to EXPIRE
  // and the others to EXPIREAT.
  const RedisReply reply =
      redis_.Script(RECORD_SCRIPT, keys,
                    {player, std::to_string(SortValue(score, now)), replay, std::to_string(dayExpiry),
                     std::to_string(weekExpiry), std::to_string(std::int64_t{settings_.roundKeptDays} * DAY_SECONDS),
                     std::to_string(now)});
  if (reply.type != RedisReply::Type::Array || reply.elements.size() != 2)
    throw RedisCommandError("the record script answered oddly");
  RoundRecord record;
  const std::string& status = reply.elements[0].text;
  // The script wrote nothing in this case, so there is nothing to wait for and the record has no
  // standings.
  if (status == "other") {
    record.outcome = RoundRecord::Outcome::OtherPlayer;
    return record;
  }
  record.outcome = status == "new" ? RoundRecord::Outcome::Recorded : RoundRecord::Outcome::Repeated;
  // Repeated rounds pass through here too. When this throws, the primary has already recorded the
  // round, so sending it again while it is remembered gives Repeated with the first answer.
  if (settings_.waitReplicas > 0) {
    // Acknowledged means on two machines: the primary's file and a replica's.
    const RedisReply waited =
        redis_.Run({"WAIT", std::to_string(settings_.waitReplicas), std::to_string(settings_.waitTimeoutMs)});
    if (waited.type != RedisReply::Type::Integer || waited.integer < settings_.waitReplicas)
      throw RedisUnavailable("no replica confirmed the round in time");
  }
  // The answer is ten fields separated by spaces: the arrival time, then changed, rank and sort
  // value for each of the three spans.
  std::istringstream answer(reply.elements[1].text);
  // The first answer's time: a round sent again tomorrow still answers with its own day.
  UnixSeconds arrived = now;
  answer >> arrived;
  // The spans must come in the script's order, since the fields carry no labels.
  for (const Span span : {Span::Day, Span::Week, Span::All}) {
    int beaten = 0;
    std::int64_t rank = 0;
    std::string best;
    answer >> beaten >> rank >> best;
    SpanStanding standing;
    standing.span = span;
    standing.beaten = beaten == 1;
    // ZREVRANK counts from 0, so a stored 4 is shown as rank 5.
    standing.rank = rank + 1;
    // The script reads this after its ZADD, so it is the player's older best when this round did
    // not beat it.
    standing.best = ScoreOf(ParseSortValue(best));
    standing.period = SpanPeriod(span, arrived);
    record.spans.push_back(standing);
  }
  // One check is enough for all ten reads: after a failed read the stream stays failed and the
  // rest read nothing.
  if (!answer) throw RedisCommandError("a recorded round's answer was unreadable");
  return record;
}

// Element 0 is the first index, and rows follow as triples from element 1: seven elements give
// rows at 1 and 4. Ranks are counted up from firstRank, so the reply must be in board order
// without gaps.
std::vector<Row> ScoreStore::Rows(const RedisReply& reply, std::int64_t firstRank) {
  std::vector<Row> rows;
  for (std::size_t i = 1; i + 2 < reply.elements.size(); i += 3) {
    Row row;
    row.rank = firstRank + static_cast<std::int64_t>(rows.size());
    row.player = reply.elements[i].text;
    const std::uint64_t sortValue = ParseSortValue(reply.elements[i + 1].text);
    row.score = ScoreOf(sortValue);
    row.reachedAt = ReachedAt(sortValue);
    row.name = reply.elements[i + 2].text;
    rows.push_back(std::move(row));
  }
  return rows;
}

// Redis takes both ends as inclusive: offset 20 and limit 10 ask for 20 to 29, ranked from 21. The
// limit must be at least 1, because 0 at offset 0 gives a last index of -1, which means the whole
// board. An offset past the end gives an empty page, not an error.
std::vector<Row> ScoreStore::Top(const std::string& board, Span span, std::int64_t offset, std::int64_t limit,
                                 UnixSeconds now) {
  const RedisReply reply = redis_.Script(RANGE_SCRIPT, {BoardKey(board, span, now), NAMES_KEY},
                                         {std::to_string(offset), std::to_string(offset + limit - 1)});
  if (reply.type != RedisReply::Type::Array || reply.elements.empty())
    throw RedisCommandError("the range script answered oddly");
  return Rows(reply, offset + 1);
}

std::optional<std::vector<Row>> ScoreStore::Around(const std::string& board, Span span, const std::string& player,
                                                   std::int64_t radius, UnixSeconds now) {
  // One script finds the rank and reads the rows, so no write can shift the board between the two.
  const RedisReply reply =
      redis_.Script(AROUND_SCRIPT, {BoardKey(board, span, now), NAMES_KEY}, {player, std::to_string(radius)});
  if (reply.IsNil()) return std::nullopt;
  if (reply.type != RedisReply::Type::Array || reply.elements.empty())
    throw RedisCommandError("the around script answered oddly");
  // The script stops the start at 0, so the first rank has to come from the reply: index 2 with
  // radius 5 reads 0 to 7, and the first row is rank 1.
  return Rows(reply, std::atoll(reply.elements[0].text.c_str()) + 1);
}

// The time selects the period, so a day replay is found only with a time from that day.
std::optional<std::string> ScoreStore::Replay(const std::string& board, Span span, const std::string& player,
                                              UnixSeconds now) {
  const RedisReply reply = redis_.Run({"GET", ReplayKey(board, span, now, player)});
  if (reply.type != RedisReply::Type::String) return std::nullopt;
  return reply.text;
}

// Calls are counted before they are judged, so refused ones use up the window too. With a limit of
// 3 the fourth call is the first one refused.
std::optional<int> ScoreStore::RateLimited(const std::string& kind, const std::string& who, int limit,
                                           int windowSeconds, UnixSeconds now) {
  if (limit <= 0) return std::nullopt;
  const std::int64_t window = now / windowSeconds;
  const std::string key = "ovalith:rate:" + kind + ":" + who + ":" + std::to_string(window);
  // INCR goes first because EXPIRE does nothing to a missing key. NX leaves an existing expiry
  // alone, so steady traffic does not keep a counter alive.
  const auto replies = redis_.Pipeline({{"INCR", key}, {"EXPIRE", key, std::to_string(windowSeconds), "NX"}});
  if (replies[0].type != RedisReply::Type::Integer) throw RedisCommandError("a rate counter failed");
  if (replies[0].integer <= limit) return std::nullopt;
  // At 125 with a 60-second window the window number is 2, it ends at 180, and the wait is 55. The
  // result runs from 1 to the full window.
  return static_cast<int>((window + 1) * windowSeconds - now);
}

// Catches nothing, so an exception from the pool reaches the caller instead of becoming false.
bool ScoreStore::Ping() {
  const RedisReply reply = redis_.Run({"PING"});
  return reply.type == RedisReply::Type::Status && reply.text == "PONG";
}

}  // namespace ovl::server
