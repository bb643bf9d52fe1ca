// The HTTP API of a running ovalith-server against a real Redis: players, names, boards, the
// hostile-input table, CORS, proxies, rate limits, health and metrics.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "server/tests/ServiceFixture.h"

namespace ovl::server::test {
namespace {

using nlohmann::json;

// The worker the service starts; no test in this file submits a round to it.
std::string AnyVerifier() {
  // Prefers the real verifier and falls back to the fake one when no path is given, so these tests
  // don't depend on the real program.
  const std::string real = RealVerifier();
  return real.empty() ? std::string(OVALITH_FAKE_VERIFIER) : real;
}

// Tests that share one Redis and one service for the whole suite. What a test stores or counts is
// still there for the next, so a test must not rely on running first.
class ApiTest : public testing::Test {
 protected:
  // The order follows the dependencies: Redis and the service both need the secrets, and the
  // service is told the port that Redis got.
  static void SetUpTestSuite() {
    scratch = new ScratchFolder("api");
    secrets = new Secrets(MakeSecrets(scratch->Path() / "secrets"));
    redis = new RedisServer(*secrets, scratch->Path() / "redis");
    // Several tests lean on these options: the allowed origin for the preflight test, the trusted
    // proxy for the metrics test, and the one-second read timeout for the slow client.
    service = new ServiceProcess(*secrets, scratch->Path() / "service",
                                 {"--redis", "127.0.0.1:" + std::to_string(redis->Port())}, AnyVerifier(),
                                 {"--workers", "1", "--allow-origin", "https://play.ovalith.example",
                                  "--trusted-proxy", "127.0.0.1", "--rounds-per-minute", "0", "--writes-per-minute",
                                  "0", "--players-per-hour", "0", "--read-timeout", "1"});
  }
  // Reverse order of creation: the service goes while its Redis is still there, and the scratch
  // folder that holds their files goes last.
  static void TearDownTestSuite() {
    delete service;
    delete redis;
    delete secrets;
    delete scratch;
  }
  void SetUp() override { client = service->Client(); }

  // Checks the form that refusals share: the expected status, a JSON object with a non-empty
  // "error" string, and no line break in the body. A failed ASSERT leaves only this helper, so the
  // calling test goes on to its next case.
  static void ExpectRefusal(const httplib::Result& result, int status, const std::string& what) {
    ASSERT_TRUE(result) << what << ": no answer";
    EXPECT_EQ(result->status, status) << what << ": " << result->body;
    EXPECT_EQ(result->get_header_value("Content-Type"), "application/json") << what;
    // Parsed without exceptions: a body that isn't JSON gives a discarded value, which fails the
    // is_object() check below and is printed with the case's name.
    const json body = json::parse(result->body, nullptr, false);
    ASSERT_TRUE(body.is_object()) << what << ": " << result->body;
    EXPECT_TRUE(body.contains("error") && body["error"].is_string() && !body["error"].get<std::string>().empty()) << what;
    EXPECT_EQ(result->body.find('\n'), std::string::npos) << what;
  }

  // Plain pointers owned by the two suite hooks, so the processes end in TearDownTestSuite and not
  // during static destruction at exit.
  static inline ScratchFolder* scratch = nullptr;
  static inline Secrets* secrets = nullptr;
  static inline RedisServer* redis = nullptr;
  static inline ServiceProcess* service = nullptr;
  std::unique_ptr<httplib::Client> client;
};

TEST_F(ApiTest, NewPlayerGetsIdAndTokenOnceAndMayNameItself) {
  const auto created = client->Post("/v1/players");
  ASSERT_TRUE(created);
  ASSERT_EQ(created->status, 201);
  const json body = json::parse(created->body);
  // at() throws when a field is missing, which fails the test here instead of comparing an empty
  // value later.
  const std::string player = body.at("player"), token = body.at("token");
  EXPECT_EQ(player.size(), 32u);
  // rfind with position 0 only matches at the start, so the token must be the id, a dot and the
  // rest. The secret part therefore begins at offset 32 + 1 = 33, which the log check at the end
  // uses: it looks for the secret alone, not the id.
  EXPECT_EQ(token.rfind(player + ".", 0), 0u);
  // The answer carries the token, so no cache on the way may keep a copy.
  EXPECT_EQ(created->get_header_value("Cache-Control"), "no-store");

  const httplib::Headers auth{{"Authorization", "Bearer " + token}};
  // The name has a letter outside ASCII, a space and a digit, and has to come back byte for byte.
  const auto named = client->Put("/v1/players/me", auth, R"({"name":"Zoë 9"})", "application/json");
  ASSERT_TRUE(named);
  EXPECT_EQ(named->status, 200) << named->body;
  EXPECT_EQ(json::parse(named->body).at("name"), "Zoë 9");
  // The token appears nowhere in the service's log.
  EXPECT_EQ(service->Log().find(token.substr(33)), std::string::npos);
}

// Runs a table of bad requests against the shared service, then asks for its health. Each row
// holds a function, so a request is sent when the loop reaches it and not while the table is
// built.
TEST_F(ApiTest, HostileInputIsRefusedWithAReasonAndTheServiceStaysUp) {
  const Player p = SignUp(*client);
  // Valid JSON around an overlong name, so the refusal must come from the name's length and not
  // from a parse error.
  const std::string longName = R"({"name":")" + std::string(1000, 'a') + R"("})";
  const std::string board = std::string("/v1/boards/") + TEST_BOARD;
  struct Case {
    const char* what;
    std::function<httplib::Result()> send;
    int status;
  };
  // The functions capture the player, the long name and the board path by reference, so those must
  // outlive the table. The oversized body is 256 * 1024 + 1 = 262145 bytes, one more than the
  // default of Limits::maxBodyBytes, which this service leaves unchanged.
  const std::vector<Case> cases{
      {"name with a control character",
       [&] { return client->Put("/v1/players/me", Bearer(p), "{\"name\":\"a\\u0007b\"}", "application/json"); }, 400},
      {"name of 1000 bytes", [&] { return client->Put("/v1/players/me", Bearer(p), longName, "application/json"); }, 400},
      {"truncated JSON", [&] { return client->Put("/v1/players/me", Bearer(p), R"({"name":"ab)", "application/json"); }, 400},
      {"wrong type", [&] { return client->Put("/v1/players/me", Bearer(p), R"({"name":["x"]})", "application/json"); }, 400},
      {"missing token", [&] { return client->Put("/v1/players/me", R"({"name":"x"})", "application/json"); }, 401},
      {"bad token",
       [&] {
         // Built like an id and a secret, 32 characters, a dot and 64 more, unlike the bare "x" of
         // the next case. Both expect 401, so the status doesn't tell an unknown token from a
         // malformed one.
         return client->Put("/v1/players/me", {{"Authorization", "Bearer " + std::string(32, 'a') + "." + std::string(64, 'b')}},
                            R"({"name":"x"})", "application/json");
       },
       401},
      {"token of another shape",
       [&] { return client->Put("/v1/players/me", {{"Authorization", "Bearer x"}}, R"({"name":"x"})", "application/json"); },
       401},
      {"board name with ..", [&] { return client->Get("/v1/boards/../rounds"); }, 400},
      {"board name with %2F", [&] { return client->Get("/v1/boards/a%2Fb"); }, 404},
      {"board name with %00", [&] { return client->Get("/v1/boards/a%00b"); }, 400},
      {"board name of 200 bytes", [&] { return client->Get("/v1/boards/" + std::string(200, 'b')); }, 400},
      {"unknown board", [&] { return client->Get("/v1/boards/no_such_board"); }, 404},
      {"unknown board, submitting",
       [&] { return client->Post("/v1/boards/no_such_board/rounds", Bearer(p), "x", "application/octet-stream"); }, 404},
      {"round without token", [&] { return client->Post(board + "/rounds", "x", "application/octet-stream"); }, 401},
      {"round as JSON", [&] { return client->Post(board + "/rounds", Bearer(p), "{}", "application/json"); }, 415},
      {"empty round", [&] { return client->Post(board + "/rounds", Bearer(p), "", "application/octet-stream"); }, 400},
      {"body over 256 KiB",
       [&] { return client->Post(board + "/rounds", Bearer(p), std::string(256 * 1024 + 1, 'x'), "application/octet-stream"); },
       413},
      {"limit over 100", [&] { return client->Get(board + "?limit=101"); }, 400},
      {"span unknown", [&] { return client->Get(board + "?span=year"); }, 400},
      {"forged cursor", [&] { return client->Get(board + "?cursor=AAAA"); }, 400},
      {"around a malformed player", [&] { return client->Get(board + "/around/..?span=day"); }, 400},
      {"around with a decoded slash", [&] { return client->Get(board + "/around/..%2F..?span=day"); }, 404},
      {"replay of a player without one",
       [&] { return client->Get(board + "/players/" + p.id + "/replay?span=day"); }, 404},
      {"around a player without a score", [&] { return client->Get(board + "/around/" + p.id); }, 404},
      {"wrong method", [&] { return client->Delete(board); }, 405},
      {"unknown path", [&] { return client->Get("/v1/secrets"); }, 404},
  };
  for (const Case& c : cases) ExpectRefusal(c.send(), c.status, c.what);
  // A request that crashed or blocked the service would pass unnoticed if it were the last of the
  // table; this one shows that it still answers.
  const auto health = client->Get("/healthz");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200) << health->body;
}

// No test of this suite gets a round accepted, so the board is known but has no rows, whatever ran
// before.
TEST_F(ApiTest, EmptyBoardAnswersRowsAndNoCursor) {
  const auto top = client->Get(std::string("/v1/boards/") + TEST_BOARD + "?span=week&limit=5");
  ASSERT_TRUE(top);
  ASSERT_EQ(top->status, 200) << top->body;
  const json body = json::parse(top->body);
  EXPECT_EQ(body.at("span"), "week");
  EXPECT_TRUE(body.at("rows").empty());
  // Null and not left out: at() would throw if the field were missing.
  EXPECT_TRUE(body.at("cursor").is_null());
}

// Covers the three CORS outcomes: a preflight that is allowed, one that is refused, and a plain
// read from a foreign origin.
TEST_F(ApiTest, PreflightOnlyForAllowedOrigins) {
  const auto allowed = client->Options(std::string("/v1/boards/") + TEST_BOARD + "/rounds",
                                       {{"Origin", "https://play.ovalith.example"},
                                        {"Access-Control-Request-Method", "POST"}});
  ASSERT_TRUE(allowed);
  EXPECT_EQ(allowed->status, 204);
  EXPECT_EQ(allowed->get_header_value("Access-Control-Allow-Origin"), "https://play.ovalith.example");
  // A browser sends the Authorization header to another origin only if the preflight answer lists
  // it, and submitting a round needs the token.
  EXPECT_NE(allowed->get_header_value("Access-Control-Allow-Headers").find("Authorization"), std::string::npos);

  const auto other = client->Options(std::string("/v1/boards/") + TEST_BOARD + "/rounds",
                                     {{"Origin", "https://evil.example"}, {"Access-Control-Request-Method", "POST"}});
  ExpectRefusal(other, 403, "preflight from another origin");
  EXPECT_FALSE(other->has_header("Access-Control-Allow-Origin"));

  // A simple GET has no preflight, so the service can't stop it beforehand; without the header the
  // browser keeps the answer from the calling page.
  const auto read = client->Get(std::string("/v1/boards/") + TEST_BOARD, {{"Origin", "https://evil.example"}});
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->has_header("Access-Control-Allow-Origin")) << "no CORS header for an origin not allowed";
}

TEST_F(ApiTest, SlowClientIsCutOff) {
  // Half a request line, then silence: the service closes the connection after its read
  // timeout (1 s here) instead of keeping a thread for it.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // A plain socket, because an HTTP client would send a complete request.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(service->Port()));
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // The empty line that ends the headers is missing, so the request stays incomplete and the
  // service has to wait for more.
  const char partial[] = "GET /v1/boards/x HTTP/1.1\r\nHost: a\r\n";
  // sizeof counts the terminating zero, which must not be sent.
  ASSERT_GT(::write(fd, partial, sizeof partial - 1), 0);
  // Bounds the test's own reads: if the service stayed silent and never closed, read() would give
  // -1 after 12 s and the check for 0 below would fail instead of hanging.
  timeval tv{12, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  const auto start = std::chrono::steady_clock::now();
  // Read until the service closes: a refusal at most, then the end of the stream.
  std::string answer;
  char buffer[256];
  ssize_t n;
  // Stays zero when the service closes without a word; it is only looked at if something was
  // received.
  std::chrono::steady_clock::duration firstByte{};
  // Ends with 0 when the service closes the connection and with -1 on a timeout or a reset, so n
  // tells the cases apart afterwards.
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
    if (answer.empty()) firstByte = std::chrono::steady_clock::now() - start;
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  // Covers the 1 s read timeout and the 5 s keep-alive wait, about 6 s together, which leaves some
  // room below the 9 s limit.
  const auto waited = std::chrono::steady_clock::now() - start;
  ::close(fd);
  EXPECT_EQ(n, 0) << "the service closed the connection";
  // Closing silently is accepted as well as a refusal, but whatever is sent must start as a 4xx
  // answer and arrive soon after the read timeout.
  if (!answer.empty()) {
    EXPECT_LT(firstByte, std::chrono::seconds(4)) << "refused after the read timeout";
    EXPECT_EQ(answer.rfind("HTTP/1.1 4", 0), 0u) << answer;
  }
  // The connection's thread is free again after the read timeout and the keep-alive wait (5 s).
  EXPECT_LT(waited, std::chrono::seconds(9));
}

TEST_F(ApiTest, MetricsInPrometheusText) {
  // Makes sure the counter checked below exists, even when this test runs alone.
  client->Get("/v1/boards/no_such_board");
  const auto metrics = client->Get("/metrics");
  ASSERT_TRUE(metrics);
  ASSERT_EQ(metrics->status, 200);
  const std::string& text = metrics->body;
  // The label holds a route name and not the requested path, so made-up board names don't each add
  // a series.
  EXPECT_NE(text.find("ovalith_requests_total{route=\"top\",status=\"404\"}"), std::string::npos) << text;
  EXPECT_NE(text.find("# TYPE ovalith_resimulation_seconds histogram"), std::string::npos);
  EXPECT_NE(text.find("ovalith_redis_round_trip_seconds_count"), std::string::npos);
  EXPECT_NE(text.find("ovalith_verification_queue_depth 0"), std::string::npos);
  // A player's request forwarded by the (trusted) proxy does not see them.
  ExpectRefusal(client->Get("/metrics", {{"X-Forwarded-For", "203.0.113.7"}}), 403, "metrics from outside");
}

// Limits and proxies each get a service of their own, with small limits.
class LimitsTest : public testing::Test {
 protected:
  // Members of the test object and not static: each test gets an empty Redis, so its rate counts
  // start at zero. They are built in this order and destroyed in reverse, with the folder last.
  ScratchFolder scratch{"limits"};
  Secrets secrets = MakeSecrets(scratch.Path() / "secrets");
  RedisServer redis{secrets, scratch.Path() / "redis"};
};

TEST_F(LimitsTest, PerAddressLimitFollowsForwardedForOnlyFromConfiguredProxies) {
  // 127.0.0.1 is a trusted proxy for this service, so the client is whoever it forwards for.
  ServiceProcess service(secrets, scratch.Path() / "service", {"--redis", "127.0.0.1:" + std::to_string(redis.Port())},
                         AnyVerifier(), {"--workers", "1", "--players-per-hour", "2", "--trusted-proxy", "127.0.0.1"});
  auto client = service.Client();
  const httplib::Headers alice{{"X-Forwarded-For", "203.0.113.7"}};
  // A proxy appends the address it saw, so the last entry counts; those before it are whatever the
  // client claimed.
  const httplib::Headers bob{{"X-Forwarded-For", "198.51.100.1, 203.0.113.9"}};
  // With --players-per-hour 2, the first two sign-ups from one address pass and the third is
  // refused.
  EXPECT_EQ(client->Post("/v1/players", alice, "", "text/plain")->status, 201);
  EXPECT_EQ(client->Post("/v1/players", alice, "", "text/plain")->status, 201);
  const auto third = client->Post("/v1/players", alice, "", "text/plain");
  ASSERT_TRUE(third);
  EXPECT_EQ(third->status, 429);
  const int retry = std::stoi(third->get_header_value("Retry-After"));
  EXPECT_GT(retry, 0);
  // The limit counts per hour, so the wait can't be longer than 3600 s.
  EXPECT_LE(retry, 3600);
  // Bob's proxy chain ends in 203.0.113.9, the address the trusted proxy saw.
  EXPECT_EQ(client->Post("/v1/players", bob, "", "text/plain")->status, 201);
}

// The same limit of two, but no --trusted-proxy option, so the forwarded addresses must not split
// the count.
TEST_F(LimitsTest, ForwardedForFromAnUntrustedPeerIsIgnored) {
  ServiceProcess service(secrets, scratch.Path() / "service", {"--redis", "127.0.0.1:" + std::to_string(redis.Port())},
                         AnyVerifier(), {"--workers", "1", "--players-per-hour", "2"});
  auto client = service.Client();
  // Each request claims another address; without a trusted proxy they are all 127.0.0.1.
  EXPECT_EQ(client->Post("/v1/players", {{"X-Forwarded-For", "192.0.2.1"}}, "", "text/plain")->status, 201);
  EXPECT_EQ(client->Post("/v1/players", {{"X-Forwarded-For", "192.0.2.2"}}, "", "text/plain")->status, 201);
  EXPECT_EQ(client->Post("/v1/players", {{"X-Forwarded-For", "192.0.2.3"}}, "", "text/plain")->status, 429);
}

TEST_F(LimitsTest, RedisDownIs503WithRetryAfterAndHealthFails) {
  ServiceProcess service(secrets, scratch.Path() / "service", {"--redis", "127.0.0.1:" + std::to_string(redis.Port())},
                         AnyVerifier(), {"--workers", "1", "--retry-after", "3"});
  auto client = service.Client();
  // Shows that the service was healthy before, so the 503 below comes from losing Redis.
  ASSERT_EQ(client->Get("/healthz")->status, 200);
  redis.Kill();
  // All three requests are sent, from left to right, while the list is built; the loop then only
  // checks the answers. They cover a write, a read and the health check.
  for (const auto& result : {client->Post("/v1/players"), client->Get(std::string("/v1/boards/") + TEST_BOARD),
                             client->Get("/healthz")}) {
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 503) << result->body;
    // The value given with --retry-after, not the default of 2.
    EXPECT_EQ(result->get_header_value("Retry-After"), "3");
  }
  // The service isn't restarted and still has the port it was given, so the next request has to
  // find Redis there again.
  redis.Start();
  const auto back = client->Post("/v1/players");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->status, 201) << "reconnected by itself";
  EXPECT_EQ(client->Get("/healthz")->status, 200);
}

TEST(Configuration, RefusesAPasswordFileOthersCanRead) {
  ScratchFolder scratch("config");
  const Secrets secrets = MakeSecrets(scratch.Path() / "secrets");
  // Adds group read and leaves the other bits alone, so this one bit has to be enough for a
  // refusal.
  std::filesystem::permissions(secrets.passwordFile, std::filesystem::perms::group_read, std::filesystem::perm_options::add);
  // Started as a plain child process, because the server is expected to exit by itself.
  ChildProcess server({OVALITH_SERVER_BINARY, "--redis-password-file", secrets.passwordFile.string(), "--board", "b"},
                      scratch.Path() / "log");
  // The log is read only after the process has ended, so the message in it is complete.
  ASSERT_TRUE(WaitFor([&] { return !server.Running(); }, std::chrono::seconds(5)));
  const std::string log = ReadFile(scratch.Path() / "log");
  EXPECT_NE(log.find("mode 0600"), std::string::npos) << log;
  // The refusal may name the file but must not print the password in it.
  EXPECT_EQ(log.find(secrets.password), std::string::npos);
}

TEST(Configuration, ReadsAConfigFileAndTheCommandLineWins) {
  ScratchFolder scratch("config");
  const Secrets secrets = MakeSecrets(scratch.Path() / "secrets");
  RedisServer redis(secrets, scratch.Path() / "redis");
  const auto file = scratch.Path() / "server.conf";
  {
    std::ofstream out(file);
    // Strings are quoted, the number is bare and the list is in brackets. The retry time is 7
    // because the default is 2: only a value read from this file can satisfy the last check.
    out << "redis = \"127.0.0.1:" << redis.Port() << "\"\n"
        << "redis-password-file = \"" << secrets.passwordFile.string() << "\"\n"
        << "board = [\"from_file\", \"second\"]\n"
        << "retry-after = 7\n";
  }
  // The fixture adds --board TEST_BOARD on the command line, which replaces the file's list.
  ServiceProcess service(secrets, scratch.Path() / "service", {"--config", file.string()}, AnyVerifier(),
                         {"--workers", "1", "--top-cache-ms", "0"});
  auto client = service.Client();
  EXPECT_EQ(client->Get(std::string("/v1/boards/") + TEST_BOARD)->status, 200);
  // The board exists only in the file's list, so 404 shows that the command line replaced the list
  // and didn't add to it.
  EXPECT_EQ(client->Get("/v1/boards/from_file")->status, 404);
  // The board was read just above; with the default cache of 500 ms its page could still come from
  // memory, without a Retry-After. That is why this service runs with --top-cache-ms 0.
  redis.Kill();
  const auto down = client->Get(std::string("/v1/boards/") + TEST_BOARD);
  ASSERT_TRUE(down);
  EXPECT_EQ(down->get_header_value("Retry-After"), "7") << "read from the file";
}

TEST(UnixSocket, TheServiceReachesRedisThroughASocketInAPrivateFolder) {
  ScratchFolder scratch("socket");
  const Secrets secrets = MakeSecrets(scratch.Path() / "secrets");
  const auto folder = scratch.Path() / "run";
  std::filesystem::create_directories(folder);
  // "replace" drops the bits that the umask left for others, so only the owner can enter the
  // folder and reach the socket.
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
  const auto socket = folder / "redis.sock";
  // The extra lines go into the Redis configuration; the service is then given the socket path and
  // no address.
  RedisServer redis(secrets, scratch.Path() / "redis", {}, "unixsocket " + socket.string() + "\nunixsocketperm 700\n");
  ServiceProcess service(secrets, scratch.Path() / "service", {"--redis-socket", socket.string()}, AnyVerifier(),
                         {"--workers", "1"});
  auto client = service.Client();
  const auto created = client->Post("/v1/players");
  ASSERT_TRUE(created);
  EXPECT_EQ(created->status, 201) << created->body;
  const std::string player = json::parse(created->body).at("player");
  // A 201 alone doesn't show where the player went; the key must be in the Redis started here.
  EXPECT_EQ(redis.Command({"EXISTS", "ovalith:player:" + player}).integer, 1) << "the player is in that Redis";
}

TEST(Tls, ServesHttpsWithTheGivenCertificate) {
  ScratchFolder scratch("tls");
  const Secrets secrets = MakeSecrets(scratch.Path() / "secrets");
  RedisServer redis(secrets, scratch.Path() / "redis");
  const auto key = scratch.Path() / "key.pem", cert = scratch.Path() / "cert.pem";
  // Makes a self-signed certificate for the address the client connects to. With -nodes the key
  // has no passphrase, so the server can read it without asking.
  ChildProcess openssl({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-days",
                        "1", "-keyout", key.string(), "-out", cert.string()},
                       scratch.Path() / "openssl.log");
  // Waits for openssl to finish, because the service needs both files when it starts.
  ASSERT_EQ(openssl.Wait(), 0) << ReadFile(scratch.Path() / "openssl.log");
  ServiceProcess service(secrets, scratch.Path() / "service", {"--redis", "127.0.0.1:" + std::to_string(redis.Port())},
                         AnyVerifier(), {"--workers", "1", "--tls-cert", cert.string(), "--tls-key", key.string()});
  httplib::SSLClient tls("127.0.0.1", service.Port());
  // A self-signed certificate is its own authority, so the client can check the server with
  // verification turned on.
  tls.set_ca_cert_path(cert.string().c_str());
  tls.enable_server_certificate_verification(true);
  const auto health = tls.Get("/healthz");
  ASSERT_TRUE(health) << httplib::to_string(health.error());
  EXPECT_EQ(health->status, 200);
  // Plain HTTP on the same port gets no answer.
  const auto plain = service.Client()->Get("/healthz");
  // No answer at all is fine, and so is an error; the first test keeps an empty result from being
  // dereferenced.
  EXPECT_TRUE(!plain || plain->status != 200);
}

}  // namespace
}  // namespace ovl::server::test
