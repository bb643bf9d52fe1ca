// The online client against small services of the test's own: answers that are not what the
// score service gives (malformed, of the wrong types, too large, a redirect elsewhere), a
// service that never answers, one that is not there; and the address and name rules.

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/Files.h"
#include "replay/Replay.h"
#include "platform/Deployment.h"
#include "platform/OnlineGameServices.h"
#include "platform/ScoresUrl.h"
#include "tests/support/OnlineHarness.h"
#include "tests/support/SilentListener.h"
#include "tests/support/TestSupport.h"

namespace ovl::test {
namespace {

namespace fs = std::filesystem;

// The routes in the tests below spell this name out in their patterns, so changing it here alone
// would turn the requests into 404s.
constexpr const char* BOARD = "top-players";
// Thirty-two hex digits, the shape of id the client expects of a player. It has to stay above
// `TOKEN` and `KEPT_BOARD`: both are built from it, and objects at namespace scope are initialised
// in the order they stand in the file.
const std::string PLAYER = "0123456789abcdef0123456789abcdef";
// The player's id, a dot and 64 more characters: 32 + 1 + 64 = 97 in all. An account whose token
// lacks this shape is set aside as damaged, which the last test relies on.
const std::string TOKEN = PLAYER + "." + std::string(64, 'a');

// An httplib server on a free loopback port, run on a thread of its own; stopped with the object.
class TinyService {
 public:
  TinyService() = default;
  // Binding is done on the calling thread, so `port` is known before the server's thread exists
  // and `Url()` can be used as soon as this returns. The wait for `is_running()` keeps the first
  // request from coming too early, and means the later `stop()` meets a server that is already
  // listening. Routes are added before this call.
  void Start() {
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // `stop()` makes `listen_after_bind()` return, which is what lets the join end. Without the
  // join, destroying a running `std::thread` would terminate the program; `joinable()` covers a
  // service that was not started. Tests declare the service before the harness, so the harness
  // goes first, while there is still something to answer it.
  ~TinyService() {
    server.stop();
    if (thread.joinable()) thread.join();
  }
  // Meaningful only after `Start()`: until then the port is still 0.
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port); }
  // Every POST (or PUT) to `pattern` is counted and answered `status` with no body; then started.
  void AnswerEveryPost(int status, const char* pattern = R"(/.*)") {
    // `status` is captured by value because the handler outlives this call. `this` is captured as
    // a pointer, so the object has to stay where it is while the server runs.
    server.Post(pattern, [this, status](const httplib::Request&, httplib::Response& res) {
      ++requests;
      res.status = status;
    });
    Start();
  }
  // httplib routes by method, so a PUT would get a 404 from the POST handler above. The pattern
  // has no default here: the caller names the one route it means to answer.
  void AnswerEveryPut(int status, const char* pattern) {
    server.Put(pattern, [this, status](const httplib::Request&, httplib::Response& res) {
      ++requests;
      res.status = status;
    });
    Start();
  }
  // Public so that a test can add routes of its own before it calls `Start()`.
  httplib::Server server;
  int port = 0;
  // Atomic because handlers add to it on the server's threads while the test reads it on its own.
  std::atomic<int> requests{0};

 private:
  std::thread thread;
};


// Built piece by piece: g++ 12 warns falsely about chains of string temporaries.
std::string RowsBody(const std::string& rows) {
  // The span and period are fixed whatever was asked for, so one body serves all three spans. Its
  // period is a day later than that of `KEPT_BOARD`, which lets a test tell a fresh answer from
  // the kept one.
  std::string body = R"({"board":"top-players","span":"day","period":"2026-12-24","cursor":null,"rows":)";
  body += rows;
  body += '}';
  return body;
}

// Every row is the same text, rank included. The comma goes before each row but the first, so a
// count of 0 gives `[]` and 2 gives `[row,row]`.
std::string ListOf(const std::string& row, int count) {
  std::string list = "[";
  for (int i = 0; i < count; ++i) {
    if (i > 0) list += ',';
    list += row;
  }
  list += ']';
  return list;
}

// For two bytes or more this is a valid, empty JSON list with blanks inside, so its size is all
// there is to object to. It must not be called with 0, since `front()` of an empty string is
// undefined; with 1 the closing bracket overwrites the opening one.
std::string Padded(std::size_t bytes) {
  std::string body(bytes, ' ');
  body.front() = '[';
  body.back() = ']';
  return body;
}

// The id here is not `PLAYER`, so a board made of this row alone has no row of the signed-in
// player.
const std::string GOOD_ROW =
    R"({"rank":1,"player":"fedcba9876543210fedcba9876543210","name":"Ada","score":41,"date":"2026-12-24T08:00:00Z"})";

// A kept board, as an earlier answer left it.
const std::string KEPT_BOARD = R"({"player":")" + PLAYER + R"(","spans":{
  "day":{"period":"2026-12-23","rows":[)" + GOOD_ROW + R"(],"around":[],"ownRank":null,"ownBest":null},
  "week":{"period":"2026-W52","rows":[],"around":[],"ownRank":null,"ownBest":null},
  "all":{"period":"all","rows":[],"around":[],"ownRank":null,"ownBest":null}}})";

// One answer of the service to a request for the top, with the text that each log line about it
// has to contain.
struct BadTop {
  const char* name;
  int status;
  std::string body;
  const char* reason;  // in every line
};

class BadTopAnswer : public ::testing::TestWithParam<BadTop> {};

// Each case sends the same bad answer to all three spans, with an account and a kept board already
// on disk. What is checked is that the client says why once per span, falls back to `Offline`, and
// leaves both the view and the files as they were.
TEST_P(BadTopAnswer, IsOneLineEachAndChangesNothingStored) {
  const BadTop& c = GetParam();
  TinyService service;
  service.server.Get(R"(/v1/boards/top-players)", [&](const httplib::Request&, httplib::Response& res) {
    ++service.requests;
    res.status = c.status;
    res.set_content(c.body, "application/json");
  });
  service.Start();
  OnlineHarness h(service.Url());
  // Both files have to be there before `h.Start()`, which reads them: the view is already `cached`
  // right after it, before anything is asked of the service.
  WriteAccount(h.Data(), PLAYER, TOKEN, "Me");
  WriteText(h.Data() / "online-board.json", KEPT_BOARD);
  // Read back from disk instead of assumed, so the comparison at the end is with the exact text
  // the helper wrote.
  const std::string account = ReadText(h.Data() / "account.json");
  h.Start();
  ASSERT_TRUE(h.Client().View().cached);

  h.Client().ShowLeaderboardUI(BOARD);
  // The wait ends at the third line. The `Finish` after it leaves time for a surplus request or
  // line to turn up, which the exact counts below would then catch.
  ASSERT_TRUE(h.PumpUntil([&] { return h.lines.size() >= 3; })) << c.name;
  h.Client().Finish(std::chrono::milliseconds(1000));

  // The three spans were asked once each: three answers, three lines, each saying why.
  EXPECT_EQ(service.requests.load(), 3);
  ASSERT_EQ(h.lines.size(), 3u);
  for (const std::string& line : h.lines) EXPECT_NE(line.find(c.reason), std::string::npos) << line;
  EXPECT_EQ(h.Client().View().state, BoardState::Offline);
  // The kept view is still what is shown, and nothing on disk moved.
  ASSERT_EQ(h.Client().View().spans[0].top.size(), 1u);
  EXPECT_EQ(h.Client().View().spans[0].top[0].name, "Ada");
  // The kept period is the 23rd and the well-formed parts of the bad answers say the 24th, so an
  // answer taken over in part would show here.
  EXPECT_EQ(h.Client().View().spans[0].period, "2026-12-23");
  EXPECT_EQ(ReadText(h.Data() / "online-board.json"), KEPT_BOARD);
  EXPECT_EQ(ReadText(h.Data() / "account.json"), account);
}

// The first seven cases answer 200, so it is the body that gets refused and not the status.
// `TwoMebibytes` is 2 << 20 = 2097152 bytes, twice the limit its line names. `Redirect` sends no
// Location header, so its reason stops before a target, and `ServerError` checks that the
// service's own error text reaches the line. The lambda supplies the test names, which gtest wants
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Answers, BadTopAnswer,
    ::testing::Values(BadTop{"MalformedJson", 200, "{\"rows\": [", "not JSON"},
                      BadTop{"RankAsText", 200, RowsBody(R"([{"rank":"1","player":"fedcba9876543210fedcba9876543210","name":"A","score":1,"date":"d"}])"), "rank"},
                      BadTop{"PlayerNotAnId", 200, RowsBody(R"([{"rank":1,"player":"../../x","name":"A","score":1,"date":"d"}])"), "player"},
                      BadTop{"NegativeScore", 200, RowsBody(R"([{"rank":1,"player":"fedcba9876543210fedcba9876543210","name":"A","score":-4,"date":"d"}])"), "score"},
                      BadTop{"RowsNotAList", 200, R"({"period":"2026-12-24","rows":{"rank":1}})", "no list of rows"},
                      BadTop{"ElevenRows", 200, RowsBody(ListOf(GOOD_ROW, 11)), "more rows than asked for"},
                      BadTop{"TwoMebibytes", 200, Padded(2u << 20), "over 1048576 bytes"},
                      BadTop{"Redirect", 301, "{}", "301, a redirect to"},
                      BadTop{"ServerError", 500, R"({"error":"boom"})", "500: boom"}),
    [](const ::testing::TestParamInfo<BadTop>& p) { return std::string(p.param.name); });

// Two services run here: one answers the round with a redirect, the other is where the redirect
// points and counts what reaches it. The client has to stop at the first, name the target in its
// line, and keep the round.
TEST(OnlineClient, ARedirectElsewhereIsRefusedAndTheTokenNeverLeaves) {
  TinyService elsewhere;
  std::atomic<int> reached{0};
  elsewhere.server.Post(R"(/.*)", [&](const httplib::Request&, httplib::Response& res) {
    ++reached;
    res.status = 200;
  });
  elsewhere.Start();
  TinyService service;
  service.server.Post(R"(/v1/boards/top-players/rounds)", [&](const httplib::Request&, httplib::Response& res) {
    ++service.requests;
    res.status = 302;
    res.set_header("Location", elsewhere.Url() + "/steal");
  });
  service.Start();
  OnlineHarness h(service.Url());
  WriteAccount(h.Data(), PLAYER, TOKEN);
  h.Start();
  // An account on disk is enough to sign in: this service has no route for making a player, so a
  // request for one would fail.
  ASSERT_TRUE(h.SignIn());
  // The client takes the round from `h.rounds.last`, so this is set before `SubmitScore`. The
  // score is read from the same replay because a score that differs from the replay's claim is
  // refused before sending.
  h.rounds.last = GoldenReplay("restart.replay");
  h.Client().SubmitScore(BOARD, ClaimedScore(h.rounds.last), nullptr);
  ASSERT_TRUE(h.PumpUntil([&] { return !h.lines.empty(); }));
  h.Client().Finish(std::chrono::milliseconds(1000));

  EXPECT_EQ(service.requests.load(), 1);
  EXPECT_EQ(reached.load(), 0);
  ASSERT_EQ(h.lines.size(), 1u);
  EXPECT_NE(h.lines[0].find("302, a redirect to '" + elsewhere.Url() + "/steal'"), std::string::npos) << h.lines[0];
  // The line quotes the redirect's target in full, but the token that went with the request must
  // not end up in the log.
  EXPECT_EQ(h.lines[0].find(TOKEN), std::string::npos);
  // Not refused for good: the round waits on disk for a service that answers.
  EXPECT_EQ(h.Client().Queued(), 1u);
  // One file per queued round. The iterator's constructor throws if the folder does not exist, so
  // a round that was not written fails the test here as well.
  EXPECT_EQ(std::distance(fs::directory_iterator(h.Data() / "online-queue"), fs::directory_iterator()), 1);
}

// The status says a player was created, but `player` is a number and the token has the wrong
// shape. The client has to judge the body as well as the status, and write no account from it.
TEST(OnlineClient, ANewPlayerThatIsNoneLeavesNoAccount) {
  TinyService service;
  service.server.Post(R"(/v1/players)", [&](const httplib::Request&, httplib::Response& res) {
    res.status = 201;
    res.set_content(R"({"player": 5, "token": "x"})", "application/json");
  });
  service.Start();
  OnlineHarness h(service.Url());
  h.Start();
  EXPECT_FALSE(h.SignIn());
  EXPECT_FALSE(h.Client().IsSignedIn());
  EXPECT_FALSE(fs::exists(h.Data() / "account.json"));
  ASSERT_EQ(h.lines.size(), 1u);
  EXPECT_NE(h.lines[0].find("malformed"), std::string::npos) << h.lines[0];
}

// A 200 whose body cannot be read as a result is no proof that the round was recorded. The
// callback reports failure, no place is set, and the round stays in the queue.
TEST(OnlineClient, ARecordedRoundWhoseAnswerIsNotOneStaysQueued) {
  TinyService service;
  service.server.Post(R"(/v1/boards/top-players/rounds)", [&](const httplib::Request& req, httplib::Response& res) {
    ++service.requests;
    // These run on a server thread. `EXPECT` is used because `ASSERT` would return from the
    // handler alone, before the status and body below were set.
    EXPECT_EQ(req.get_header_value("Authorization"), "Bearer " + TOKEN);
    EXPECT_EQ(req.get_header_value("Content-Type"), "application/octet-stream");
    res.status = 200;
    res.set_content(R"({"score": 3, "spans": {"day": {"rank": "first"}}})", "application/json");
  });
  service.Start();
  OnlineHarness h(service.Url());
  WriteAccount(h.Data(), PLAYER, TOKEN);
  h.Start();
  ASSERT_TRUE(h.SignIn());
  h.rounds.last = GoldenReplay("restart.replay");
  bool completed = false;
  // Starts as true, so the false expected below can only have come from the callback.
  bool success = true;
  h.Client().SubmitScore(BOARD, ClaimedScore(h.rounds.last), [&](bool ok) {
    completed = true;
    success = ok;
  });
  ASSERT_TRUE(h.PumpUntil([&] { return completed; }));
  EXPECT_FALSE(success);
  // Failure of the callback and presence in the queue go together: the caller hears that the round
  // has no result yet, while the client still holds it.
  EXPECT_EQ(h.Client().Queued(), 1u);
  EXPECT_FALSE(h.Client().LastRoundPlace());
  ASSERT_EQ(h.lines.size(), 1u);
  EXPECT_NE(h.lines[0].find("stays queued"), std::string::npos) << h.lines[0];
  // The file on disk is the round, byte for byte.
  const auto files = std::vector<fs::directory_entry>(fs::directory_iterator(h.Data() / "online-queue"), {});
  // An `ASSERT`, since the next line indexes the first file.
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(*ReadFileBytes(files[0].path()), h.rounds.last);
}

TEST(OnlineClient, NoRequestIsSentOrAnsweredOnTheFramesThread) {
  TinyService service;
  service.server.Get(R"(/v1/boards/top-players)", [&](const httplib::Request&, httplib::Response& res) {
    res.status = 200;
    res.set_content(RowsBody(ListOf(GOOD_ROW, 1)), "application/json");
  });
  service.Start();
  OnlineHarness h(service.Url());
  h.Start();
  h.Client().ShowLeaderboardUI(BOARD);
  ASSERT_TRUE(h.PumpUntil([&] { return h.Client().View().state == BoardState::Ready; }));
  // The ids of the threads on which answers were handled. The check that there are some has to
  // come first: with an empty set the count of 0 for this thread would hold without proving
  // anything.
  const auto& threads = h.Client().AnsweringThreads();
  ASSERT_FALSE(threads.empty());
  EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
  // `Ready` is expected to cover the third span as well, not only the first to arrive.
  EXPECT_EQ(h.Client().View().spans[2].top.size(), 1u);
  EXPECT_TRUE(h.lines.empty());
}

TEST(OnlineClient, AServiceThatNeverAnswersHoldsNoFrameAndQuittingWaitsOnlyItsLimit) {
  SilentListener silent;
  HttpLimits limits;
  // Both limits are cut to 300 ms so that requests which hang give up quickly and the test stays
  // short.
  limits.connect = std::chrono::milliseconds(300);
  limits.read = std::chrono::milliseconds(300);
  OnlineHarness h(silent.Url(), limits);
  WriteAccount(h.Data(), PLAYER, TOKEN);
  h.Start();
  ASSERT_TRUE(h.SignIn());
  h.rounds.last = GoldenReplay("restart.replay");
  // A null callback is allowed: the caller need not want to hear the outcome.
  h.Client().SubmitScore(BOARD, ClaimedScore(h.rounds.last), nullptr);
  h.Client().ShowLeaderboardUI(BOARD);
  // Frames go on while every request hangs: each Pump only looks at what has arrived.
  for (int i = 0; i < 50; ++i) h.Pump();
  // This counts on the fifty pumps being over before the 300 ms read limit fails the requests.
  EXPECT_EQ(h.Client().View().state, BoardState::Loading);
  h.Client().Finish(limits.read);
  // The round did not arrive; it waits on disk for the next launch.
  EXPECT_EQ(h.Client().Queued(), 1u);
  EXPECT_EQ(std::distance(fs::directory_iterator(h.Data() / "online-queue"), fs::directory_iterator()), 1);
}

// Nothing listens at the harness's address, so no round can leave the queue by being sent and only
// the limit can remove one. The two rounds beyond `QUEUE_LIMIT` have to push out the two oldest,
// with a line for each.
TEST(OnlineClient, TheQueueKeepsTheNewestRoundsAndSaysWhenItDropsOne) {
  OnlineHarness h("http://127.0.0.1:" + std::to_string(DeadPort()));
  WriteAccount(h.Data(), PLAYER, TOKEN);
  h.Start();
  ASSERT_TRUE(h.SignIn());
  const auto golden = GoldenReplay("restart.replay");
  // Taken once from the unchanged replay and used for all the rounds: they differ in their seed
  // alone.
  const std::int64_t claim = ClaimedScore(golden);
  const std::size_t rounds = OnlineGameServices::QUEUE_LIMIT + 2;
  for (std::size_t i = 0; i < rounds; ++i) {
    // The seed serves as a serial number, 1000 for the first round and 1001 for the second, so the
    // files left on disk can be told apart afterwards.
    h.rounds.last = WithSeed(golden, 1000 + i);
    h.Client().SubmitScore(BOARD, claim, nullptr);
    h.Pump();  // the round is read once it is recorded
  }
  h.Client().Finish(std::chrono::milliseconds(500));
  EXPECT_EQ(h.Client().Queued(), OnlineGameServices::QUEUE_LIMIT);
  // Counted by their wording, so other lines logged along the way, such as those about failed
  // sends, do not matter.
  const auto dropped = std::count_if(h.lines.begin(), h.lines.end(),
                                     [](const std::string& l) { return l.find("the oldest") != std::string::npos; });
  EXPECT_EQ(dropped, 2);
  // What is left on disk is the newest 32, the first two gone.
  std::vector<std::uint64_t> seeds;
  for (const auto& e : fs::directory_iterator(h.Data() / "online-queue")) {
    const auto decoded = replay::DecodeReplay(*ReadFileBytes(e.path()));
    ASSERT_TRUE(decoded.replay);
    seeds.push_back(decoded.replay->start.seed);
  }
  // A directory is listed in no particular order, so the seeds are sorted before the first and
  // last are looked at.
  std::sort(seeds.begin(), seeds.end());
  ASSERT_EQ(seeds.size(), OnlineGameServices::QUEUE_LIMIT);
  EXPECT_EQ(seeds.front(), 1002u);
  // With a limit of 32 there are 34 rounds, seeds 1000 to 1033. Dropping the first two leaves 1002
  // at the front and 1000 + 34 - 1 = 1033 at the back.
  EXPECT_EQ(seeds.back(), 1000u + rounds - 1);
}

// The submitted score is one more than the replay claims. The client finds that out by itself and
// drops the round, where a failure of the service would have left it queued for another try.
TEST(OnlineClient, AScoreItsReplayDoesNotClaimIsNotSent) {
  TinyService service;
  // The service would count and answer any post, so the 0 requests expected below show that the
  // refusal came before sending.
  service.AnswerEveryPost(500);
  OnlineHarness h(service.Url());
  WriteAccount(h.Data(), PLAYER, TOKEN);
  h.Start();
  ASSERT_TRUE(h.SignIn());
  h.rounds.last = GoldenReplay("restart.replay");
  bool completed = false;
  // Set only by a callback that reports failure; one that reported success would leave the wait
  // below to run out.
  h.Client().SubmitScore(BOARD, ClaimedScore(h.rounds.last) + 1, [&](bool ok) { completed = !ok; });
  ASSERT_TRUE(h.PumpUntil([&] { return completed; }));
  h.Client().Finish(std::chrono::milliseconds(500));
  EXPECT_EQ(service.requests.load(), 0);
  EXPECT_EQ(h.Client().Queued(), 0u);
  ASSERT_EQ(h.lines.size(), 1u);
  EXPECT_NE(h.lines[0].find("claims " + std::to_string(ClaimedScore(h.rounds.last))), std::string::npos) << h.lines[0];
}

// There is no account on disk and `SignIn` is not called. The round is neither sent nor stored:
// not even the queue's folder is made.
TEST(OnlineClient, NothingIsSentForAPlayerWhoHasNeverSignedIn) {
  TinyService service;
  service.AnswerEveryPost(500);
  OnlineHarness h(service.Url());
  h.Start();
  h.rounds.last = GoldenReplay("restart.replay");
  h.Client().SubmitScore(BOARD, ClaimedScore(h.rounds.last), nullptr);
  // With nothing expected to happen there is no event to wait for, so a few pumps give the client
  // its chance to do something wrong.
  for (int i = 0; i < 5; ++i) h.Pump();
  h.Client().Finish(std::chrono::milliseconds(500));
  EXPECT_EQ(service.requests.load(), 0);
  EXPECT_FALSE(fs::exists(h.Data() / "online-queue"));
}

TEST(OnlineClient, ANameIsCheckedBeforeItIsSent) {
  TinyService service;
  // The service would accept any name put to it, so only the client's own check can produce the
  // two refusals below.
  service.AnswerEveryPut(200, R"(/v1/players/me)");
  OnlineHarness h(service.Url());
  WriteAccount(h.Data(), PLAYER, TOKEN);
  h.Start();
  ASSERT_TRUE(h.SignIn());
  h.Client().SetName("   ");
  // Read without a pump in between: the local check gives its verdict inside `SetName`.
  EXPECT_EQ(h.Client().View().nameRefusal, "the name is only spaces");
  h.Client().SetName("Ada\x1b[2J");
  EXPECT_EQ(h.Client().View().nameRefusal, "the name has a control character");
  h.Client().Finish(std::chrono::milliseconds(200));
  EXPECT_EQ(service.requests.load(), 0);
  // A name refused locally does not count as waiting for the service.
  EXPECT_FALSE(h.Client().View().namePending);
}

// `problem` is the exact refusal expected, or nothing for a name that is accepted.
struct NameCase {
  const char* name;
  std::string text;
  std::optional<std::string> problem;
};
class DisplayName : public ::testing::TestWithParam<NameCase> {};
// Both sides are optionals, so one comparison covers acceptance as well as the exact wording of a
// refusal.
TEST_P(DisplayName, FollowsTheOneRule) { EXPECT_EQ(NameProblem(GetParam().text), GetParam().problem); }
// Length is counted in characters, not bytes: two accented letters of 2 bytes each and 18 plain
// ones make 22 bytes but 20 characters, which is allowed. `Times` is a sign that sits among the
// accented letters without being one; its literal is split in two because the hex escape would
// otherwise swallow the `b`. `Overlong` spells a plain ASCII letter in two bytes, which UTF-8
// forbids, and `CutShort` ends after the first byte of a pair.
INSTANTIATE_TEST_SUITE_P(
    Names, DisplayName,
    ::testing::Values(NameCase{"Plain", "Ada", std::nullopt}, NameCase{"Latin1", "Zo\xc3\xab M\xc3\xbcller", std::nullopt},
                      NameCase{"Punctuation", "a-b_c.d 9", std::nullopt},
                      NameCase{"TwentyCharacters", std::string(20, 'x'), std::nullopt},
                      NameCase{"TwentyOne", std::string(21, 'x'), "a name has at most 20 characters"},
                      NameCase{"TwentyTwoBytesTwentyLetters", "\xc3\xa9\xc3\xa9" + std::string(18, 'e'), std::nullopt},
                      NameCase{"Empty", "", "the name is empty"},
                      NameCase{"Times", "a\xc3\x97" "b", "a name has only letters, digits, spaces and - _ ."},
                      NameCase{"Emoji", "\xf0\x9f\x98\x80", "a name has only letters, digits, spaces and - _ ."},
                      NameCase{"Overlong", "\xc1\x81", "the name is not valid UTF-8"},
                      NameCase{"CutShort", "ab\xc3", "the name is not valid UTF-8"},
                      NameCase{"C1Control", "a\xc2\x85", "the name has a control character"}),
    [](const ::testing::TestParamInfo<NameCase>& p) { return std::string(p.param.name); });

// `base` is both the expected result and the switch between the two kinds of case, as its empty
// value stands for refusal.
struct UrlCase {
  const char* name;
  std::string text;
  std::string base;  // empty: refused
};
class ScoresAddress : public ::testing::TestWithParam<UrlCase> {};
TEST_P(ScoresAddress, IsHttpsOrThisMachine) {
  const auto parsed = ParseScoresUrl(GetParam().text);
  if (GetParam().base.empty()) {
    EXPECT_FALSE(parsed) << GetParam().text;
    // A refusal has to come with a reason; the wording is left open here.
    EXPECT_FALSE(parsed.Error().empty());
  } else {
    ASSERT_TRUE(parsed) << parsed.Error();
    EXPECT_EQ(parsed->Base(), GetParam().base);
  }
}
// The accepted cases show how an address is normalised: a trailing slash goes, and so does port 80
// under http, while 8443 and 9 stay. Plain http is taken for the whole 127 block, but not for a
// host name that merely begins like a loopback address, nor for the shortened form with two
// numbers. Ports 0 and 65536 lie just outside the range on either side. A path, a user or a query
// is refused even under https.
INSTANTIATE_TEST_SUITE_P(
    Addresses, ScoresAddress,
    ::testing::Values(UrlCase{"Https", "https://scores.example.org", "https://scores.example.org"},
                      UrlCase{"HttpsPortSlash", "https://scores.example.org:8443/", "https://scores.example.org:8443"},
                      UrlCase{"LoopbackHttp", "http://127.0.0.1:8080", "http://127.0.0.1:8080"},
                      UrlCase{"LoopbackOtherAddress", "http://127.3.4.5:80", "http://127.3.4.5"},
                      UrlCase{"Localhost", "http://localhost:9", "http://localhost:9"},
                      UrlCase{"V6Loopback", "http://[::1]:8080", "http://[::1]:8080"},
                      UrlCase{"HttpElsewhere", "http://scores.example.org", ""},
                      UrlCase{"HttpLookalike", "http://127.0.0.1.example.org", ""},
                      UrlCase{"HttpNotQuad", "http://127.1", ""},
                      UrlCase{"HttpPrivate", "http://10.0.0.1", ""},
                      UrlCase{"Ftp", "ftp://127.0.0.1", ""}, UrlCase{"Path", "https://example.org/v1", ""},
                      UrlCase{"User", "https://me@example.org", ""}, UrlCase{"Query", "https://example.org?x", ""},
                      UrlCase{"PortZero", "https://example.org:0", ""}, UrlCase{"PortHigh", "https://example.org:65536", ""},
                      UrlCase{"EmptyPort", "https://example.org:", ""}, UrlCase{"Blank", "https://exa mple.org", ""},
                      UrlCase{"Newline", "https://example.org\n", ""}, UrlCase{"Empty", "", ""}),
    [](const ::testing::TestParamInfo<UrlCase>& p) { return std::string(p.param.name); });

// The address in the deployment is optional, but one that is given has to pass: a wrong one fails
// the whole parse instead of being dropped in silence.
TEST(OnlineClient, TheDeploymentNamesAServiceOnlyAsARightAddress) {
  // Left without its closing brace, so that each case can add a key of its own before closing the
  // object.
  const std::string base = R"({"packageId":"com.a.b","leaderboard_top_players":"top","EXIT_STORE_PACKAGE_ID":"com.a.b",
    "RATE_STORE_PACKAGE_ID":"com.a.b","facebookPageId":"1","facebookPageUrl":"https://e.org")";
  const auto none = Deployment::Parse(base + "}");
  ASSERT_TRUE(none) << none.Error();
  EXPECT_EQ(none->scoresUrl, "");
  const auto named = Deployment::Parse(base + R"(,"scores_url":"https://scores.example.org"})");
  ASSERT_TRUE(named) << named.Error();
  EXPECT_EQ(named->scoresUrl, "https://scores.example.org");
  const auto plain = Deployment::Parse(base + R"(,"scores_url":"http://scores.example.org"})");
  ASSERT_FALSE(plain);
  // The error quotes the key, so that whoever edits the deployment can find the entry at fault.
  EXPECT_NE(plain.Error().find("\"scores_url\""), std::string::npos) << plain.Error();
  // A number in place of text is refused too, not treated as if the key were absent.
  EXPECT_FALSE(Deployment::Parse(base + R"(,"scores_url":7})"));
}

}  // namespace
}  // namespace ovl::test

namespace ovl::test {
namespace {

// "Ada" passes the local check, so this refusal can only come from the service. Its error text is
// shown as it stands, and the old name stays in both the view and the account file.
TEST(OnlineClient, TheServicesRefusalOfANameIsShownAndNothingIsKept) {
  TinyService service;
  service.server.Put(R"(/v1/players/me)", [&](const httplib::Request& req, httplib::Response& res) {
    ++service.requests;
    // The exact body is compared: the name and nothing else is sent, in compact JSON.
    EXPECT_EQ(req.body, R"({"name":"Ada"})");
    res.status = 400;
    res.set_content(R"({"error":"that name is not allowed here"})", "application/json");
  });
  service.Start();
  OnlineHarness h(service.Url());
  WriteAccount(h.Data(), PLAYER, TOKEN, "Old");
  const std::string account = ReadText(h.Data() / "account.json");
  h.Start();
  ASSERT_TRUE(h.SignIn());
  h.Client().SetName("Ada");
  // Set within `SetName`, before any pump; it is cleared once the answer has been taken in, which
  // is what the wait below looks for.
  EXPECT_TRUE(h.Client().View().namePending);
  ASSERT_TRUE(h.PumpUntil([&] { return !h.Client().View().namePending; }));
  EXPECT_EQ(service.requests.load(), 1);
  EXPECT_EQ(h.Client().View().nameRefusal, "that name is not allowed here");
  EXPECT_EQ(h.Client().View().name, "Old");
  EXPECT_EQ(ReadText(h.Data() / "account.json"), account);
}

TEST(OnlineClient, ABadScoresAddressStopsTheGameInOneLineBeforeItTouchesAnything) {
  TempDir dir;
  // `2>&1` folds the error stream into the captured output, so the equality below proves that this
  // one line is all the game printed.
  const CommandRun run = RunCommand(std::string(OVALITH_BINARY) + " --headless --frames 1 --data-dir " +
                                    (dir.Path() / "data").string() + " --scores-url http://scores.example.org 2>&1");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output,
            "ovalith: --scores-url: plain http only to this machine (127.0.0.1, [::1], localhost); use https, got "
            "'http://scores.example.org'\n");
  // The address is judged before the data folder is made, so a mistyped option leaves no trace on
  // disk.
  EXPECT_FALSE(fs::exists(dir.Path() / "data"));
}

// Runs the game itself with no scores address. The online part has to stay out entirely: null in
// the dump, with no account and no queue in the data folder.
TEST(OnlineClient, WithoutAServiceTheBoardIsThisMachinesAsBefore) {
  TempDir dir;
  const fs::path data = dir.Path() / "data";
  const CommandRun run = RunCommand(std::string(OVALITH_BINARY) + " --headless --frames 60 --autoplay --data-dir " +
                                    data.string() + " --dump-state " + (dir.Path() / "dump.json").string() + " 2>&1");
  ASSERT_EQ(run.status, 0) << run.output;
  const auto dump = nlohmann::json::parse(ReadText(dir.Path() / "dump.json"));
  // `dump` is const, and `operator[]` on a const json needs the key to be there. The game
  // therefore has to write `online` as null, not leave it out.
  EXPECT_TRUE(dump["online"].is_null());
  EXPECT_FALSE(fs::exists(data / "account.json"));
  EXPECT_FALSE(fs::exists(data / "online-queue"));
}

TEST(OnlineClient, ASecondCopyOfTheGameWritesNothingInTheDataFolder) {
  TinyService service;
  service.AnswerEveryPost(503);
  {
    // No account yet: the copy holding the folder makes the player, not this one.
    OnlineHarness h(service.Url());
    // Set before `Start()`, so that the client is already in this mode when it first looks at the
    // data folder.
    h.TheEngine().app.keepDataInMemory = true;
    h.Start();
    EXPECT_FALSE(h.SignIn());
    // Still 0 when the block ends, so the count of 1 awaited in the second half is the submitted
    // round alone.
    EXPECT_EQ(service.requests.load(), 0);
    EXPECT_FALSE(fs::exists(h.Data() / "account.json"));
  }
  OnlineHarness h(service.Url());
  WriteAccount(h.Data(), PLAYER, TOKEN);
  const std::string account = ReadText(h.Data() / "account.json");
  h.TheEngine().app.keepDataInMemory = true;
  h.Start();
  ASSERT_TRUE(h.SignIn());
  h.rounds.last = GoldenReplay("restart.replay");
  h.Client().SubmitScore(BOARD, ClaimedScore(h.rounds.last), nullptr);
  // Both conditions are needed: the request is counted on the server's thread before its answer
  // has come back, and the line appears only once the client has dealt with that answer.
  ASSERT_TRUE(h.PumpUntil([&] { return service.requests.load() == 1 && !h.lines.empty(); }));
  h.Client().Finish(std::chrono::milliseconds(500));
  // The round waits in memory only; the account is read, never written.
  EXPECT_EQ(h.Client().Queued(), 1u);
  EXPECT_FALSE(fs::exists(h.Data() / "online-queue"));
  EXPECT_EQ(ReadText(h.Data() / "account.json"), account);
}

// A stand-in for the overlay: what it was asked to show.
class SeenScreen : public OnlineBoardScreen {
 public:
  // Copies three values out of the view instead of keeping the reference, because the client goes
  // on changing its view. `shown` thus becomes the history of redraws, oldest first.
  void ShowOnline(const OnlineBoardView& view, BoardSpan tab) override {
    shown.push_back({view.state, view.cached, tab});
    open = true;
  }
  bool IsShowing() const override { return open; }
  // Only this clears `open`, so a test can tell whether the client closed the screen by itself.
  void Hide() override { open = false; }
  struct Shown {
    BoardState state;
    bool cached;
    BoardSpan tab;
  };
  std::vector<Shown> shown;
  bool open = false;
};

// Follows one opening of the board from the kept page to the fresh one, then a change of tab and a
// press of the back key. The screen gets a redraw at each step without asking for it.
TEST(OnlineClient, TheScreenIsRedrawnAsTheBoardArrivesAndTheBackKeyIsLeftToIt) {
  TinyService service;
  service.server.Get(R"(/v1/boards/top-players)", [&](const httplib::Request&, httplib::Response& res) {
    res.status = 200;
    res.set_content(RowsBody(ListOf(GOOD_ROW, 1)), "application/json");
  });
  service.Start();
  OnlineHarness h(service.Url());
  WriteAccount(h.Data(), PLAYER, TOKEN);
  // The kept board is what lets the first redraw show rows before any answer has come.
  WriteText(h.Data() / "online-board.json", KEPT_BOARD);
  h.Start();
  SeenScreen screen;
  h.Client().SetScreen(&screen);
  h.Client().SetLocalBest([] { return std::int64_t{17}; });
  h.Client().ShowLeaderboardUI(BOARD);
  // At once: the kept board, loading, on today's tab, with this machine's best.
  ASSERT_EQ(screen.shown.size(), 1u);
  EXPECT_EQ(screen.shown[0].state, BoardState::Loading);
  EXPECT_TRUE(screen.shown[0].cached);
  EXPECT_EQ(h.Client().View().localBest, 17);
  ASSERT_TRUE(h.PumpUntil([&] { return screen.shown.back().state == BoardState::Ready; }));
  EXPECT_FALSE(screen.shown.back().cached);
  // The other player's row, and no row of ours: the rows around us are asked for (404 here).
  EXPECT_EQ(h.Client().View().spans[0].top[0].name, "Ada");
  EXPECT_FALSE(h.Client().View().spans[0].ownRank);
  h.Client().SelectSpan(BoardSpan::Week);
  // The redraw happens inside `SelectSpan`; no pump is needed for the new tab to show.
  EXPECT_EQ(screen.shown.back().tab, BoardSpan::Week);
  EXPECT_EQ(h.Client().Tab(), BoardSpan::Week);
  h.TheEngine().input.backDown = true;
  h.Pump();
  // The back key is the board's: its name field lets go of the keyboard before the board closes.
  EXPECT_TRUE(screen.open);
  // Still set after a pump: the client must not use up the key press, or the board would not get
  // to see it.
  EXPECT_TRUE(h.TheEngine().input.backDown);
  h.Client().Finish(std::chrono::milliseconds(500));
  // The kept board is now this answer's.
  EXPECT_NE(ReadText(h.Data() / "online-board.json").find("2026-12-24"), std::string::npos);
}

// The service keeps a page of the top for a moment: a page from before the player's round can
// miss a player whose own rank (from the rows around them) is in the top ten. The rows around
// are not shown for such a player, and the top is asked for again, once.
TEST(OnlineClient, ATopPageOlderThanThePlayersRankIsAskedForAgainOnce) {
  TinyService service;
  // Counts requests for today's top only. The other spans and the rows around are left out, so the
  // final number speaks for one page alone.
  std::atomic<int> tops{0};
  const std::string mine =
      R"({"rank":2,"player":")" + PLAYER + R"(","name":"Me","score":30,"date":"2026-12-24T09:00:00Z"})";
  service.server.Get(R"(/v1/boards/top-players)", [&](const httplib::Request& req, httplib::Response& res) {
    // `fetch_add` runs only when `day` is true, because `&&` stops early. It returns the count
    // before adding, so the first request for today sees 0 and gets the old page, and the second
    // sees 1 and gets the new one.
    const bool day = req.get_param_value("span") == "day";
    // Today's first page is the old one; every later page has the player in second place.
    const bool old = day && tops.fetch_add(1) == 0;
    res.status = 200;
    res.set_content(RowsBody(old ? ListOf(GOOD_ROW, 1) : "[" + GOOD_ROW + "," + mine + "]"), "application/json");
  });
  // Here the player already has rank 2, while the first page of the top shows a single row without
  // them. That contradiction is what makes the client ask for the top again.
  service.server.Get(R"(/v1/boards/top-players/around/.*)", [&](const httplib::Request&, httplib::Response& res) {
    res.status = 200;
    res.set_content(RowsBody("[" + GOOD_ROW + "," + mine + "]"), "application/json");
  });
  service.Start();
  OnlineHarness h(service.Url());
  WriteAccount(h.Data(), PLAYER, TOKEN);
  h.Start();
  SeenScreen screen;
  h.Client().SetScreen(&screen);
  h.Client().ShowLeaderboardUI(BOARD);
  // A reference into the client's view, so the condition below sees each update without fetching
  // the span anew.
  const auto& day = h.Client().View().spans[0];
  ASSERT_TRUE(h.PumpUntil([&] { return day.top.size() == 2; }));
  EXPECT_EQ(day.top[1].player, PLAYER);
  EXPECT_EQ(day.ownRank, 2);
  // The player now stands in the top itself, so the rows around them would only repeat what is
  // shown.
  EXPECT_TRUE(day.around.empty());
  h.Client().Finish(std::chrono::milliseconds(500));
  // Checked after `Finish`, so that a third request would have had time to arrive. Two in all
  // means one repeat, although the second page could have set off another.
  EXPECT_EQ(tops.load(), 2);
}

// An outcome of signing in that is forced from outside: `value` goes into the environment of the
// game, `name` into the name of the test.
struct Forced {
  const char* name;
  const char* value;
};
class ForcedSignIn : public ::testing::TestWithParam<Forced> {};

// Runs the game with the outcome forced and lets a script press the leaderboard button. The failed
// sign-in must leave nothing behind: no account, no wish for the leaderboards in the preferences,
// and no board on screen.
TEST_P(ForcedSignIn, AsksTheServiceNothingAndRemembersNoWish) {
  TinyService service;
  service.AnswerEveryPost(500);
  TempDir dir;
  const fs::path data = dir.Path() / "data";
  fs::create_directories(data);
  WriteText(data / "settings.json", "{\"first_play\": 1}\n");
  WriteText(dir.Path() / "script.txt", "10 press leaderboardButton\n");
  // Written before the command, the assignment holds for this one run of the game and does not
  // touch the test's own environment.
  const CommandRun run = RunCommand("OVALITH_SIGN_IN=" + std::string(GetParam().value) + " " + OVALITH_BINARY +
                                    " --headless --frames 120 --input " + (dir.Path() / "script.txt").string() +
                                    " --data-dir " + data.string() + " --scores-url " + service.Url() +
                                    " --dump-state " + (dir.Path() / "dump.json").string() + " 2>&1");
  ASSERT_EQ(run.status, 0) << run.output;
  const auto dump = nlohmann::json::parse(ReadText(dir.Path() / "dump.json"));
  EXPECT_EQ(dump["online"]["signedIn"], false);
  EXPECT_EQ(dump["prefs"]["wants_leaderboards"], 0);
  EXPECT_EQ(dump["leaderboard"]["showing"], false);
  EXPECT_EQ(service.requests.load(), 0);
  EXPECT_FALSE(fs::exists(data / "account.json"));
}

INSTANTIATE_TEST_SUITE_P(Outcomes, ForcedSignIn, ::testing::Values(Forced{"Fail", "fail"}, Forced{"Cancel", "cancel"}),
                         [](const ::testing::TestParamInfo<Forced>& p) { return std::string(p.param.name); });

TEST(OnlineClient, ARoundTheServiceCannotTakeNowIsTriedAgainLaterAndRetryAfterIsHonoured) {
  // A null `retryAfter` means that the header is not sent. `triedAgainSoon` picks which of the two
  // waits below is used.
  struct Case {
    int status;
    const char* retryAfter;
    bool triedAgainSoon;
  };
  // The 503 comes both with and without the header, so the header alone explains the difference in
  // behaviour. Each turn builds a new service and harness, which starts the count of requests from
  // 0 again.
  for (const Case c : {Case{503, nullptr, true}, Case{429, "3600", false}, Case{503, "3600", false}}) {
    TinyService service;
    service.server.Post(R"(/v1/boards/top-players/rounds)", [&](const httplib::Request&, httplib::Response& res) {
      ++service.requests;
      res.status = c.status;
      if (c.retryAfter != nullptr) res.set_header("Retry-After", c.retryAfter);
      res.set_content(R"({"error":"busy"})", "application/json");
    });
    service.Start();
    OnlineHarness h(service.Url());
    WriteAccount(h.Data(), PLAYER, TOKEN);
    h.Start();
    ASSERT_TRUE(h.SignIn());
    h.rounds.last = GoldenReplay("restart.replay");
    h.Client().SubmitScore(BOARD, ClaimedScore(h.rounds.last), nullptr);
    // The first line appears once the first answer has been dealt with, so the waits below begin
    // after the client has settled on its delay.
    ASSERT_TRUE(h.PumpUntil([&] { return !h.lines.empty(); }));
    EXPECT_NE(h.lines[0].find(std::to_string(c.status) + ": busy"), std::string::npos) << h.lines[0];
    if (c.triedAgainSoon) {
      // The first wait is a second.
      EXPECT_TRUE(h.PumpUntil([&] { return service.requests.load() >= 2; }));
    } else {
      // Half a second longer than the client's first wait of one second, so a retry that ignored
      // the header would fall inside this time. The result of `PumpUntil` is not used, since the
      // condition is only a clock.
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
      h.PumpUntil([&] { return std::chrono::steady_clock::now() > until; });
      h.Client().Finish(std::chrono::milliseconds(500));  // quitting does not jump the wait either
      EXPECT_EQ(service.requests.load(), 1) << c.status;
    }
    // Holds in all three cases: a retry gets the same refusal as the first try, so the round is
    // still waiting.
    EXPECT_EQ(h.Client().Queued(), 1u);
  }
}

// The player's id is well formed and only the token is wrong. The whole file is still set aside,
// since neither half is of use alone, and the line says what is wrong without repeating the
// content.
TEST(OnlineClient, ADamagedAccountIsKeptAsideInALineThatNeverQuotesIt) {
  OnlineHarness h("http://127.0.0.1:" + std::to_string(DeadPort()));
  const std::string damaged = R"({"player": ")" + PLAYER + R"(", "token": "hunter2-secret"})";
  // Made by hand because the damaged file has to be in place before `h.Start()` reads it.
  fs::create_directories(h.Data());
  WriteText(h.Data() / "account.json", damaged);
  h.Start();
  // The line comes from `Start()` itself; no sign-in and no pump is needed to notice the damage.
  ASSERT_EQ(h.lines.size(), 1u);
  EXPECT_NE(h.lines[0].find("is damaged (no token of the service's shape); kept as account.json.bad"), std::string::npos)
      << h.lines[0];
  EXPECT_EQ(h.lines[0].find("hunter2"), std::string::npos);
  // The content is kept byte for byte under the new name, and the next check makes sure that the
  // old name is free again.
  EXPECT_EQ(ReadText(h.Data() / "account.json.bad"), damaged);
  EXPECT_FALSE(fs::exists(h.Data() / "account.json"));
  // The id in the damaged file was readable, but it is not taken over either: the client goes on
  // as if there were no account.
  EXPECT_TRUE(h.Client().View().player.empty());
}

}  // namespace
}  // namespace ovl::test
