#pragma once
// The boards in Redis: players, names, one sorted set per board and span, the best replay of
// each player in each, the rounds already recorded, and the rate-limit counters.
// Every key the service writes starts with "ovalith:"; the board's name sits in braces, so a
// Redis Cluster (or a hand-made split) keeps one board's keys on one primary. The README lists
// the keys.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/RedisPool.h"
#include "server/Spans.h"

namespace ovl::server {

struct StoreSettings {
  // Day and week boards (and their replays) stay readable this long after their span.
  int dayKeptDays = 7;
  int weekKeptDays = 14;
  // How long a recorded round is remembered, so that sending it again records nothing and gives
  // the same answer (a replay that became a best keeps its owner while it is kept, however long).
  int roundKeptDays = 3;
  // After writing, wait for this many replicas to have it (0: no replicas).
  int waitReplicas = 0;
  int waitTimeoutMs = 1000;
};

struct NewPlayer {
  std::string player;
  std::string token;
};

struct SpanStanding {
  Span span = Span::All;
  bool beaten = false;       // this round raised the player's best in this span
  std::int64_t rank = 0;     // 1 is the top
  std::int64_t best = 0;     // the player's best score in the span
  std::string period;        // "2026-12-24", "2026-W52", "all"
};

struct RoundRecord {
  enum class Outcome { Recorded, Repeated, OtherPlayer };
  Outcome outcome = Outcome::Recorded;
  std::vector<SpanStanding> spans;
};

struct Row {
  std::int64_t rank = 0;
  std::string player;
  std::string name;
  std::int64_t score = 0;
  UnixSeconds reachedAt = 0;
};

class ScoreStore {
 public:
  ScoreStore(RedisPool& redis, StoreSettings settings) : redis_(redis), settings_(settings) {}

  NewPlayer CreatePlayer(UnixSeconds now);
  // The player a bearer token belongs to; none for a malformed, unknown or wrong token.
  std::optional<std::string> Authenticate(const std::string& token);
  void SetName(const std::string& player, const std::string& name);

  // Records a verified round (idempotent by the replay's digest and seed). Waits for the
  // configured replicas before it answers; throws RedisUnavailable when they do not confirm.
  RoundRecord RecordRound(const std::string& board, const std::string& player, std::int64_t score,
                          const std::string& digest, std::uint64_t seed, const std::string& replay, UnixSeconds now);

  std::vector<Row> Top(const std::string& board, Span span, std::int64_t offset, std::int64_t limit, UnixSeconds now);
  // Rows around the player, none when the player has no row in the span.
  std::optional<std::vector<Row>> Around(const std::string& board, Span span, const std::string& player,
                                         std::int64_t radius, UnixSeconds now);
  std::optional<std::string> Replay(const std::string& board, Span span, const std::string& player, UnixSeconds now);

  // A fixed-window counter: the seconds to wait when `who` has used up `limit` in this window.
  std::optional<int> RateLimited(const std::string& kind, const std::string& who, int limit, int windowSeconds,
                                 UnixSeconds now);

  bool Ping();

  // Key names, for the tests and the README.
  static std::string BoardKey(const std::string& board, Span span, UnixSeconds at);
  static std::string ReplayKey(const std::string& board, Span span, UnixSeconds at, const std::string& player);
  static std::string PlayerKey(const std::string& player);
  static std::string RoundKey(const std::string& board, const std::string& digest, std::uint64_t seed);
  static std::string OwnerKey(const std::string& board, const std::string& digest, std::uint64_t seed);
  static constexpr const char* NAMES_KEY = "ovalith:names";

 private:
  std::vector<Row> Rows(const RedisReply& reply, std::int64_t firstRank);

  RedisPool& redis_;
  StoreSettings settings_;
};

// Whether a player id or token has the shape this service gives out (checked before any key is
// made from it).
bool IsPlayerId(std::string_view text);

}  // namespace ovl::server
