// The store against a real Redis started with the shipped configuration.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "server/Crypto.h"
#include "server/ScoreStore.h"
#include "server/tests/ServiceFixture.h"

namespace ovl::server::test {
namespace {

// Midday on a Thursday leaves 12 hours of the day and more than three days of the week, so a test
// can add minutes and stay in the day, or add 86400 and reach a new day in the same week.
constexpr UnixSeconds NOON = 1798113600;  // 2026-12-24T12:00:00Z, a Thursday
const std::string BOARD = "top";

// Members are built in declaration order, each from those above it, and destroyed in reverse: the
// store and pool go before the server they talk to, and the scratch folder goes last. Keep this
// order.
class StoreTest : public testing::Test {
 protected:
  ScratchFolder scratch{"store"};
  Secrets secrets = MakeSecrets(scratch.Path() / "secrets");
  RedisServer redis{secrets, scratch.Path() / "redis"};
  RedisPool pool{redis.Settings()};
  ScoreStore store{pool, StoreSettings{}};

  // Drops the token, which only the token test needs; that test calls CreatePlayer itself.
  std::string Player() { return store.CreatePlayer(NOON).player; }
};

TEST_F(StoreTest, ShippedConfigurationLocksOutEveryoneButTheService) {
  // The word struct is needed here, because stat also names the function called below.
  struct stat info {};
  ASSERT_EQ(::stat(secrets.passwordFile.c_str(), &info), 0);
  // The mask removes the file type bits that st_mode also holds and leaves the permissions: read
  // and write for the owner, nothing for anyone else.
  EXPECT_EQ(info.st_mode & 0777, 0600);
  ASSERT_EQ(::stat(secrets.folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700) << "the secrets' folder is the service's alone";
  EXPECT_EQ(ReadFile(secrets.aclFile).find(secrets.password), std::string::npos) << "Redis keeps only the hash";

  const std::string board = ScoreStore::BoardKey(BOARD, Span::All, NOON);
  // One row goes in first, so that the ZCARD below can tell an untouched board (1) from one that
  // took the ZADD (2).
  store.RecordRound(BOARD, Player(), 4, "00aa00aa00aa00aa", 1, "replay", NOON);
  for (const auto& command : std::vector<std::vector<std::string>>{
           {"ZRANGE", board, "0", "-1"}, {"ZADD", board, "99999999999", "intruder"}, {"KEYS", "*"}}) {
    const RedisReply reply = redis.Anonymous(command);
    ASSERT_EQ(reply.type, RedisReply::Type::Error) << command[0];
    // rfind from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(reply.text.rfind("NOAUTH", 0), 0u) << reply.text;
  }
  EXPECT_EQ(DirectCommand(redis.Port(), {"PING"}, "default", "").type, RedisReply::Type::Error);
  EXPECT_EQ(DirectCommand(redis.Port(), {"PING"}, "ovalith", "wrong").type, RedisReply::Type::Error);
  EXPECT_EQ(redis.Command({"ZCARD", board}).integer, 1) << "nothing was written by the intruder";

  const RedisReply fsync = redis.Command({"CONFIG", "GET", "appendfsync"});
  ASSERT_EQ(fsync.elements.size(), 2u);
  // With "always", Redis syncs its append-only file before it replies to a write, so a round the
  // store has acknowledged survives a crash.
  EXPECT_EQ(fsync.elements[1].text, "always");
  EXPECT_EQ(redis.Command({"CONFIG", "GET", "protected-mode"}).elements[1].text, "yes");
  EXPECT_EQ(redis.Command({"CONFIG", "GET", "appendonly"}).elements[1].text, "yes");
}

TEST_F(StoreTest, TokensAreCheckedAgainstTheirHashOnly) {
  const NewPlayer created = store.CreatePlayer(NOON);
  EXPECT_EQ(store.Authenticate(created.token), created.player);
  std::string wrong = created.token;
  // The new last character is sure to differ: a 0 becomes 1 and everything else becomes 0. The
  // player's id stays real, so only the secret is wrong.
  wrong.back() = wrong.back() == '0' ? '1' : '0';
  EXPECT_FALSE(store.Authenticate(wrong).has_value());
  // A token is 32 characters of player id, one separator and the secret: substr(32) keeps the
  // separator, and substr(33) further down starts at the secret.
  EXPECT_FALSE(store.Authenticate(std::string(32, 'f') + created.token.substr(32)).has_value()) << "unknown player";
  const RedisReply stored = redis.Command({"HGETALL", ScoreStore::PlayerKey(created.player)});
  std::string everything;
  // HGETALL gives field names and values in turn. Joined with spaces they are searched in one go,
  // and two neighbours can't form a match together.
  for (const auto& e : stored.elements) everything += e.text + " ";
  const std::string secret = created.token.substr(33);
  EXPECT_EQ(everything.find(secret), std::string::npos) << "the secret itself is never stored";
  // Finding the hash also shows that the search above ran over a filled record.
  EXPECT_NE(everything.find(Sha256Hex(secret)), std::string::npos);
}

TEST_F(StoreTest, BestScoreAndItsReplayAreKeptInEverySpan) {
  const std::string p = Player();
  auto first = store.RecordRound(BOARD, p, 5, "0000000000000001", 1, "five", NOON);
  ASSERT_EQ(first.outcome, RoundRecord::Outcome::Recorded);
  for (const auto& s : first.spans) {
    EXPECT_TRUE(s.beaten);
    EXPECT_EQ(s.rank, 1);
    EXPECT_EQ(s.best, 5);
  }
  // Index 0 is the day and index 1 the week; the next day's checks below use the same order.
  EXPECT_EQ(first.spans[0].period, "2026-12-24");
  EXPECT_EQ(first.spans[1].period, "2026-W52");

  const auto lower = store.RecordRound(BOARD, p, 3, "0000000000000002", 2, "three", NOON + 60);
  for (const auto& s : lower.spans) {
    EXPECT_FALSE(s.beaten);
    EXPECT_EQ(s.best, 5);
  }
  EXPECT_EQ(store.Replay(BOARD, Span::All, p, NOON), "five");

  // The next day: a new day board, the week and all time keep 5 until beaten.
  const auto nextDay = store.RecordRound(BOARD, p, 4, "0000000000000003", 3, "four", NOON + 86400);
  // The new day's board is empty, so 4 counts as a best there, while in the week the same 4 loses
  // to the 5.
  EXPECT_TRUE(nextDay.spans[0].beaten);
  EXPECT_FALSE(nextDay.spans[1].beaten);
  EXPECT_EQ(nextDay.spans[1].best, 5);
  // The time picks the period: with NOON + 86400 the day span means 25 December, with NOON it
  // means 24 December, and both replays can be read side by side.
  EXPECT_EQ(store.Replay(BOARD, Span::Day, p, NOON + 86400), "four");
  EXPECT_EQ(store.Replay(BOARD, Span::Day, p, NOON), "five");
  EXPECT_EQ(store.Replay(BOARD, Span::Week, p, NOON + 86400), "five");
  // The four is a best only in its day: its owner is kept until that day's board goes
  // (2026-12-26T00:00Z and 7 days), the three was a best nowhere and keeps none.
  EXPECT_EQ(redis.Command({"EXPIRETIME", ScoreStore::OwnerKey(BOARD, "0000000000000003", 3)}).integer,
            1798243200 + 7 * 86400);
  EXPECT_EQ(redis.Command({"EXISTS", ScoreStore::OwnerKey(BOARD, "0000000000000002", 2)}).integer, 0);
}

TEST_F(StoreTest, EqualScoresRankWhoReachedThemFirst) {
  const std::string late = Player(), early = Player(), higher = Player();
  // The late player is sent first but with the later time, so a ranking by order of arrival would
  // fail below.
  store.RecordRound(BOARD, late, 8, "00000000000000a1", 1, "late", NOON + 100);
  store.RecordRound(BOARD, early, 8, "00000000000000a2", 1, "early", NOON + 50);
  store.RecordRound(BOARD, higher, 9, "00000000000000a3", 1, "higher", NOON + 200);
  // The early player sends another 8 later: the earlier time stays.
  store.RecordRound(BOARD, early, 8, "00000000000000a4", 1, "again", NOON + 300);
  const auto rows = store.Top(BOARD, Span::All, 0, 10, NOON + 400);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].player, higher);
  EXPECT_EQ(rows[1].player, early);
  EXPECT_EQ(rows[1].reachedAt, NOON + 50);
  EXPECT_EQ(rows[2].player, late);
  EXPECT_EQ(rows[2].rank, 3);
  // An equal score is no improvement, so the replay stays the one that belongs to the earlier
  // time.
  EXPECT_EQ(store.Replay(BOARD, Span::All, early, NOON), "early");
}

TEST_F(StoreTest, ARoundIsRecordedOnceAndBelongsToItsPlayer) {
  const std::string p = Player(), other = Player();
  const auto first = store.RecordRound(BOARD, p, 6, "00000000000000b1", 42, "six", NOON);
  // This 7 pushes the first player from rank 1 to rank 2. A rank worked out anew for the repeat
  // would be 2, so the equal ranks below show that the first answer is given again.
  store.RecordRound(BOARD, other, 7, "00000000000000b2", 1, "seven", NOON + 1);
  // Sent again a day later (a retry after a lost answer): the same answer, nothing new.
  const auto again = store.RecordRound(BOARD, p, 6, "00000000000000b1", 42, "six", NOON + 86400);
  EXPECT_EQ(again.outcome, RoundRecord::Outcome::Repeated);
  ASSERT_EQ(again.spans.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(again.spans[i].rank, first.spans[i].rank);
    EXPECT_EQ(again.spans[i].beaten, first.spans[i].beaten);
    EXPECT_EQ(again.spans[i].period, first.spans[i].period);
  }
  EXPECT_EQ(redis.Command({"EXISTS", ScoreStore::BoardKey(BOARD, Span::Day, NOON + 86400)}).integer, 0);
  // The same replay from someone else.
  EXPECT_EQ(store.RecordRound(BOARD, other, 6, "00000000000000b1", 42, "six", NOON).outcome,
            RoundRecord::Outcome::OtherPlayer);
  // Once the round itself is forgotten, a copy of a replay that is still someone's best (and so
  // downloadable) is still refused; a copy of a replay that never was a best is a new round.
  redis.Command({"DEL", ScoreStore::RoundKey(BOARD, "00000000000000b1", 42)});
  EXPECT_EQ(store.RecordRound(BOARD, other, 6, "00000000000000b1", 42, "six", NOON).outcome,
            RoundRecord::Outcome::OtherPlayer);
  // TTL answers -1 for a key without an expiry and -2 for a missing key, so this also proves that
  // the owner is still stored.
  EXPECT_EQ(redis.Command({"TTL", ScoreStore::OwnerKey(BOARD, "00000000000000b1", 42)}).integer, -1)
      << "an all-time best keeps its owner for good";
  // Another seed is another round.
  EXPECT_EQ(store.RecordRound(BOARD, p, 6, "00000000000000b1", 43, "six", NOON).outcome,
            RoundRecord::Outcome::Recorded);
  // A board has one row per player: the second 6, under seed 43, adds none, which leaves two rows
  // for two players.
  EXPECT_EQ(redis.Command({"ZCARD", ScoreStore::BoardKey(BOARD, Span::All, NOON)}).integer, 2);
}

TEST_F(StoreTest, DayAndWeekBoardsExpireAfterTheirSpan) {
  const std::string p = Player();
  store.RecordRound(BOARD, p, 1, "00000000000000c1", 1, "r", NOON);
  // Day: ends 2026-12-25T00:00Z (12 h after noon), kept 7 more days.
  const long long dayTtl = redis.Command({"EXPIRETIME", ScoreStore::BoardKey(BOARD, Span::Day, NOON)}).integer;
  // EXPIRETIME gives the moment of expiry, not the time left, so it can be compared with an exact
  // sum: 1798156800 + 604800 = 1798761600.
  EXPECT_EQ(dayTtl, 1798156800 + 7 * 86400);
  // Week: ends Monday 2026-12-28, kept 14 more days.
  EXPECT_EQ(redis.Command({"EXPIRETIME", ScoreStore::BoardKey(BOARD, Span::Week, NOON)}).integer, 1798416000 + 14 * 86400);
  // A replay expires in the same second as the board it belongs to.
  EXPECT_EQ(redis.Command({"EXPIRETIME", ScoreStore::ReplayKey(BOARD, Span::Day, NOON, p)}).integer, dayTtl);
  EXPECT_EQ(redis.Command({"TTL", ScoreStore::BoardKey(BOARD, Span::All, NOON)}).integer, -1);
}

TEST_F(StoreTest, PagesAndRowsAroundAPlayer) {
  std::vector<std::string> players;
  // 10 + i runs from 10 to 21, always two digits, which keeps each digest distinct and 16
  // characters long.
  for (int i = 0; i < 12; ++i) {
    players.push_back(Player());
    store.SetName(players.back(), "p" + std::to_string(i));
    // Player i scores 100 - i: player 0 is first.
    store.RecordRound(BOARD, players.back(), 100 - i, "00000000000001" + std::to_string(10 + i), 1, "r", NOON);
  }
  // Offset 5 skips ranks 1 to 5, so the page opens at rank 6 with p5, who scored 100 - 5 = 95.
  const auto page2 = store.Top(BOARD, Span::Week, 5, 5, NOON);
  ASSERT_EQ(page2.size(), 5u);
  EXPECT_EQ(page2[0].rank, 6);
  EXPECT_EQ(page2[0].name, "p5");
  EXPECT_EQ(page2[0].score, 95);
  // After ten skipped rows only ranks 11 and 12 are left: a short page, not an error.
  EXPECT_EQ(store.Top(BOARD, Span::Week, 10, 5, NOON).size(), 2u);
  // This player is second, so two rows either side would be ranks 0 to 4. The missing rank is cut
  // off, not made up for at the lower end.
  const auto around = store.Around(BOARD, Span::Day, players[1], 2, NOON);
  ASSERT_TRUE(around.has_value());
  ASSERT_EQ(around->size(), 4u);  // ranks 1..4: nothing above the top
  EXPECT_EQ((*around)[0].rank, 1);
  EXPECT_EQ((*around)[1].player, players[1]);
  EXPECT_EQ((*around)[3].rank, 4);
  // A player with no round on the board gets no value, which differs from an empty list.
  EXPECT_FALSE(store.Around(BOARD, Span::Day, Player(), 2, NOON).has_value());
}

TEST_F(StoreTest, FixedWindowRateLimit) {
  // 12:00:10 in a one-minute window: three pass, the fourth waits the 50 s left.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(store.RateLimited("rounds", "p", 3, 60, NOON + 10).has_value());
  // NOON is a multiple of 60, so the window began at NOON and 60 - 10 = 50 seconds remain.
  EXPECT_EQ(store.RateLimited("rounds", "p", 3, 60, NOON + 10), 50);
  EXPECT_FALSE(store.RateLimited("rounds", "q", 3, 60, NOON + 10).has_value()) << "per player";
  EXPECT_FALSE(store.RateLimited("rounds", "p", 3, 60, NOON + 60).has_value()) << "a new window";
  // The key ends in the window's number, the time divided by 60 and rounded down (here 29968560),
  // so the next window counts on a key of its own.
  const long long ttl = redis.Command({"TTL", "ovalith:rate:rounds:p:" + std::to_string((NOON + 10) / 60)}).integer;
  // Above 0 means that an expiry is set; a counter without one would give -1 and stay for good.
  EXPECT_GT(ttl, 0);
  EXPECT_LE(ttl, 60);
}

TEST_F(StoreTest, RedisDownIsUnavailableAndComesBack) {
  // Pinging first puts the pool to use before the kill, so the last ping tests recovery and not a
  // first connection.
  EXPECT_TRUE(store.Ping());
  redis.Kill();
  EXPECT_THROW(store.Ping(), RedisUnavailable);
  EXPECT_THROW(store.CreatePlayer(NOON), RedisUnavailable);
  redis.Start();
  EXPECT_TRUE(store.Ping()) << "the pool reconnects by itself";
}

}  // namespace
}  // namespace ovl::server::test
