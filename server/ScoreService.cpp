/*
 * Answers the scoreboard's HTTP API by joining the Redis store, the verifier pool and the metrics
 * behind one handler. Bind has to come before Serve, which runs until Stop. Each request gets its
 * cross-origin headers, is dispatched by route and is then counted; exceptions become 503 or 500
 * answers on the way out. Dispatch runs its checks in order: route, board, rate limits, then the
 * query for a read or the token for a write. A submitted round is re-simulated first, and only the
 * simulated result is recorded. Requests run on several threads, so the cache of top pages has its
 * own mutex.
 */
#include "server/ScoreService.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "server/Requests.h"

namespace ovl::server {

namespace {
using nlohmann::json;

// Invalid UTF-8 in a value, such as a stored name, is replaced; the default handler would throw
// instead.
void Send(httplib::Response& response, int status, const json& body) {
  response.status = status;
  response.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

void Refuse(httplib::Response& response, const Refusal& refusal) {
  response.status = refusal.status;
  response.set_content(ErrorBody(refusal.reason), "application/json");
}

void Unavailable(httplib::Response& response, int retryAfter, const std::string& reason) {
  response.set_header("Retry-After", std::to_string(retryAfter));
  Refuse(response, {503, reason});
}

// The metrics are labelled with these fixed words instead of the path, so the number of series
// does not grow with boards and players. The switch has no default, which lets a compiler warn
// when a new Kind is not named here.
const char* RouteName(Route::Kind kind) {
  switch (kind) {
    case Route::Kind::CreatePlayer: return "create_player";
    case Route::Kind::SetName: return "set_name";
    case Route::Kind::SubmitRound: return "submit_round";
    case Route::Kind::Top: return "top";
    case Route::Kind::Around: return "around";
    case Route::Kind::Replay: return "replay";
    case Route::Kind::Health: return "healthz";
    case Route::Kind::Metrics: return "metrics";
  }
  return "other";
}

json RowsJson(const std::vector<Row>& rows) {
  // Starting from an explicit array makes an empty list come out as [] and not as null.
  json out = json::array();
  for (const Row& row : rows)
    out.push_back({{"rank", row.rank}, {"player", row.player}, {"name", row.name}, {"score", row.score},
                   {"date", Iso8601(row.reachedAt)}});
  return out;
}

// A test of length and characters only, not of a well-formed address. It is enough to stop at
// words like "unknown" in a forwarding header.
bool LooksLikeAddress(const std::string& text) {
  if (text.empty() || text.size() > 45) return false;
  for (const char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '.' || c == ':'))
      return false;
  return true;
}

std::string Trim(std::string text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.erase(0, 1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
  return text;
}
}  // namespace

// The pool is created before the store that is built on it. The callbacks and handlers set here
// capture `this`, so the object has to stay where it was constructed.
ScoreService::ScoreService(ServerConfig config) : config_(std::move(config)) {
  clock_ = [] { return static_cast<UnixSeconds>(std::time(nullptr)); };
  redis_ = std::make_unique<RedisPool>(config_.redis);
  redis_->OnRoundTrip([this](double seconds) { metrics_.ObserveRedis(seconds); });
  store_ = std::make_unique<ScoreStore>(*redis_, config_.store);
  verifiers_ = std::make_unique<VerifierPool>(config_.verifier);
  metrics_.QueueDepth([this] { return verifiers_->QueueDepth(); });

  if (!config_.tlsCertificate.empty()) {
    auto tls = std::make_unique<httplib::SSLServer>(config_.tlsCertificate.c_str(), config_.tlsKey.c_str());
    // httplib's constructor does not throw on a bad certificate or key, so validity has to be
    // asked; otherwise the failure would show up only when serving.
    if (!tls->is_valid()) throw std::runtime_error("the TLS certificate or key cannot be read");
    http_ = std::move(tls);
  } else {
    http_ = std::make_unique<httplib::Server>();
  }
  int threads = config_.limits.threads;
  if (threads <= 0) {
    // A thread that submits a round blocks until its verification is done, so the pool must hold
    // every queued and running job and still have threads for reads. With 4 workers and no
    // capacity set, the queue counts as 16 and the total is 16 + 4 + 32 = 52.
    const int queue = config_.verifier.queueCapacity > 0 ? config_.verifier.queueCapacity : 4 * verifiers_->Workers();
    threads = queue + verifiers_->Workers() + 32;
  }
  // httplib takes ownership of the returned queue and deletes it.
  http_->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
  http_->set_payload_max_length(config_.limits.maxBodyBytes);
  http_->set_read_timeout(config_.limits.readTimeoutSeconds, 0);
  http_->set_write_timeout(config_.limits.readTimeoutSeconds, 0);
  // A kept-alive connection occupies a pool thread even while idle, so the short timeout returns
  // threads to waiting clients.
  http_->set_keep_alive_timeout(5);
  http_->set_keep_alive_max_count(1000);
  http_->set_tcp_nodelay(true);

  // Every path goes to one handler, which leaves ParseRoute to choose between 404 and 405. DELETE
  // and PATCH are registered for the same reason, although no route accepts them. httplib sends
  // HEAD requests to the GET handlers.
  const auto handler = [this](const httplib::Request& request, httplib::Response& response) { Handle(request, response); };
  http_->Get(".*", handler);
  http_->Post(".*", handler);
  http_->Put(".*", handler);
  http_->Delete(".*", handler);
  http_->Patch(".*", handler);
  http_->Options(".*", handler);
  // Refusals httplib makes by itself (413, 400 for a broken request line) get our JSON too.
  http_->set_error_handler([](const httplib::Request&, httplib::Response& response) {
    // httplib calls this for every error status, including those set by our own handlers, whose
    // bodies must be kept.
    if (!response.body.empty()) return;
    std::string reason = "refused";
    if (response.status == 413) reason = "the body is larger than this service accepts";
    else if (response.status == 404) reason = "no such resource";
    else if (response.status == 400) reason = "malformed request";
    else if (response.status == 414) reason = "the address is too long";
    else if (response.status >= 500) reason = "internal error";
    response.set_content(ErrorBody(reason), "application/json");
  });
  // A last resort for what Handle did not catch. The cause is not sent to the client.
  http_->set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
    Refuse(response, {500, "internal error"});
  });
  if (config_.accessLog) {
    // Method, path and status only: the Authorization header (the token) is never written.
    http_->set_logger([](const httplib::Request& request, const httplib::Response& response) {
      // The path is already decoded and may contain a line break. ErrorBody escapes it, so one
      // request stays on one log line; the path therefore appears inside an {"error": ...} object
      // whatever the status.
      std::fprintf(stderr, "%s %s %d\n", request.method.c_str(), ErrorBody(request.path).c_str(), response.status);
    });
  }
}

// Stop only asks the listener to finish, so a thread inside Serve has to be joined before this
// object is destroyed.
ScoreService::~ScoreService() { Stop(); }

// Port 0 lets the system choose a free one; the returned value is the port really in use, which
// the caller could not know otherwise.
int ScoreService::Bind() {
  int port = config_.listen.port;
  if (port == 0) {
    port = http_->bind_to_any_port(config_.listen.host);
    if (port <= 0) throw std::runtime_error("cannot listen on " + config_.listen.host);
  } else if (!http_->bind_to_port(config_.listen.host, port)) {
    throw std::runtime_error("cannot listen on " + config_.listen.host + ":" + std::to_string(port));
  }
  return port;
}

// Blocks the calling thread until Stop is called from another one.
void ScoreService::Serve() { http_->listen_after_bind(); }

void ScoreService::Stop() {
  if (http_) http_->stop();
}

// An exact comparison: scheme, host and port must all be as configured, and there are no
// wildcards.
bool ScoreService::AllowedOrigin(const std::string& origin) const {
  for (const auto& allowed : config_.allowedOrigins)
    if (allowed == origin) return true;
  return false;
}

// Only configured boards get past this check, so a made-up name does not reach the store.
bool ScoreService::KnownBoard(const std::string& board) const {
  for (const auto& known : config_.boards)
    if (known == board) return true;
  return false;
}

// Finds the address that rate limits and the metrics check go by. The forwarding header counts
// only when the direct peer is a configured proxy, since any client can send one. If proxy P2
// connects with the chain "A, B, P1" and P1 is trusted too, the result is B; A is not read,
// because B could have written it.
std::string ScoreService::ClientAddress(const httplib::Request& request) const {
  const auto trusted = [&](const std::string& address) {
    for (const auto& proxy : config_.trustedProxies)
      if (proxy == address) return true;
    return false;
  };
  std::string address = request.remote_addr;
  if (!trusted(address) || !request.has_header("X-Forwarded-For")) return address;
  // Walk from the right: the first address no trusted proxy added is the client.
  std::string chain;
  // The header may appear on several lines; joined in order with commas they mean the same as one
  // long line.
  for (std::size_t i = 0; i < request.get_header_value_count("X-Forwarded-For"); ++i) {
    if (!chain.empty()) chain += ',';
    chain += request.get_header_value("X-Forwarded-For", i);
  }
  std::size_t end = chain.size();
  while (end > 0) {
    // `end` is one past the current hop, so the search starts just before it. In "a,b" the first
    // turn finds the comma at 1 and takes "b"; then `end` is 1 and the second turn takes "a".
    const std::size_t comma = chain.rfind(',', end - 1);
    const std::size_t start = comma == std::string::npos ? 0 : comma + 1;
    const std::string hop = Trim(chain.substr(start, end - start));
    // Nothing to the left of an unreadable hop can be relied on, so the last trusted proxy reached
    // so far stands in for the client.
    if (!LooksLikeAddress(hop)) return address;
    address = hop;
    if (!trusted(hop)) return hop;
    if (comma == std::string::npos) break;
    end = comma;
  }
  // Reached when every hop is a trusted proxy; the leftmost one is then taken as the client.
  return address;
}

void ScoreService::Handle(const httplib::Request& request, httplib::Response& response) {
  // Keeps this value when ParseRoute refuses the request, so that odd paths share one label in the
  // metrics.
  std::string routeName = "unknown";
  const std::string origin = request.get_header_value("Origin");
  const bool allowed = !origin.empty() && AllowedOrigin(origin);
  if (allowed) {
    response.set_header("Access-Control-Allow-Origin", origin);
    // The answer names one particular origin, so a cache must not reuse it for another.
    response.set_header("Vary", "Origin");
  }
  // A browser's preflight carries no token, so it is answered here, before routing, rate limits or
  // any use of Redis.
  if (request.method == "OPTIONS") {
    routeName = "preflight";
    if (!allowed) {
      Refuse(response, {403, "this origin may not call the API"});
    } else {
      response.status = 204;
      response.set_header("Access-Control-Allow-Methods", "GET, POST, PUT, OPTIONS");
      response.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type");
      // Lets the browser reuse this answer for ten minutes instead of asking before each call.
      response.set_header("Access-Control-Max-Age", "600");
    }
  } else {
    // RedisUnavailable derives from std::runtime_error, so its handler has to stand first to get
    // the 503 and Retry-After. A RedisCommandError falls to the second handler and becomes a 500.
    try {
      Dispatch(request, response, routeName);
    } catch (const RedisUnavailable&) {
      Unavailable(response, config_.limits.retryAfterSeconds, "the board's store is unavailable; try again");
    } catch (const std::exception&) {
      Refuse(response, {500, "internal error"});
    }
  }
  metrics_.CountRequest(routeName, response.status);
}

void ScoreService::Dispatch(const httplib::Request& request, httplib::Response& response, std::string& routeName) {
  const auto parsed = ParseRoute(request.method, request.path);
  if (const auto* refusal = std::get_if<Refusal>(&parsed)) return Refuse(response, *refusal);
  const Route& route = std::get<Route>(parsed);
  routeName = RouteName(route.kind);
  // Read once, so that rate limits, the span's period and the recorded round agree even when the
  // day changes during the request.
  const UnixSeconds now = clock_();
  const Limits& limits = config_.limits;

  // Answered before the rate limits, so frequent probes are not refused. The exception is caught
  // here because the reply should still report the verifiers when Redis is down.
  if (route.kind == Route::Kind::Health) {
    bool redisOk = false;
    try {
      redisOk = store_->Ping();
    } catch (const RedisUnavailable&) {
    }
    const bool poolOk = verifiers_->Alive();
    Send(response, redisOk && poolOk ? 200 : 503,
         {{"redis", redisOk}, {"verifiers", poolOk}, {"queue", verifiers_->QueueDepth()}});
    if (!(redisOk && poolOk)) response.set_header("Retry-After", std::to_string(limits.retryAfterSeconds));
    return;
  }
  if (route.kind == Route::Kind::Metrics) {
    // The service's inner figures are for its operators, not for every player.
    const std::string client = ClientAddress(request);
    // Compares whole addresses, not ranges; an empty list refuses everyone.
    if (std::find(config_.metricsFrom.begin(), config_.metricsFrom.end(), client) == config_.metricsFrom.end())
      return Refuse(response, {403, "metrics are for the operators' addresses"});
    response.set_content(metrics_.Render(), "text/plain; version=0.0.4");
    return;
  }
  if (!route.board.empty() && !KnownBoard(route.board)) return Refuse(response, {404, "no such board"});

  const std::string address = ClientAddress(request);
  const bool write = route.kind == Route::Kind::CreatePlayer || route.kind == Route::Kind::SetName ||
                     route.kind == Route::Kind::SubmitRound;
  // Sends the 429 itself when the limit is reached, so a caller only has to return on true.
  const auto limited = [&](const std::string& kind, const std::string& who, int limit, int window) {
    if (const auto wait = store_->RateLimited(kind, who, limit, window, now)) {
      response.set_header("Retry-After", std::to_string(*wait));
      Refuse(response, {429, "too many requests; try again later"});
      return true;
    }
    return false;
  };
  // Reads and writes have separate budgets per address. Creating a player and sending a round must
  // each pass a second, narrower limit further down.
  if (write && limited("write", address, limits.writesPerAddressPerMinute, 60)) return;
  if (!write && limited("read", address, limits.readsPerAddressPerMinute, 60)) return;

  if (route.kind == Route::Kind::Top || route.kind == Route::Kind::Around || route.kind == Route::Kind::Replay) {
    const auto query = ParseListQuery(request.params);
    if (const auto* refusal = std::get_if<Refusal>(&query)) return Refuse(response, *refusal);
    const ListQuery& q = std::get<ListQuery>(query);
    if (route.kind == Route::Kind::Top) {
      // The top is what everyone reads: a page is kept for a moment, so a crowd of readers
      // costs Redis one read per page and moment.
      const std::string key = route.board + " " + SpanPeriod(q.span, now) + " " + SpanName(q.span) + " " +
                              std::to_string(q.offset) + " " + std::to_string(q.limit);
      // The steady clock keeps a change of the system time from stretching or cutting an entry's
      // life. It is read before the query, so the time spent on Redis counts towards the entry's
      // age.
      const auto moment = std::chrono::steady_clock::now();
      if (limits.topCacheMs > 0) {
        // The lock covers only the lookup and is released before Redis is asked, so a slow read
        // does not hold up other pages. Several threads may miss together; each then reads and
        // stores the same key.
        std::lock_guard lock(cacheMutex_);
        const auto cached = topCache_.find(key);
        if (cached != topCache_.end() && cached->second.until > moment) {
          response.status = 200;
          response.set_content(cached->second.body, "application/json");
          return;
        }
      }
      const auto rows = store_->Top(route.board, q.span, q.offset, q.limit, now);
      json body{{"board", route.board}, {"span", SpanName(q.span)}, {"period", SpanPeriod(q.span, now)},
                {"rows", RowsJson(rows)}};
      // A full page gets a cursor to the next one and a short page gets null. At offset 20 with
      // limit 10, ten rows give a cursor for 30 and seven give null. If the list ends exactly with
      // a full page, the cursor leads to an empty one.
      body["cursor"] = static_cast<std::int64_t>(rows.size()) == q.limit ? json(EncodeCursor(q.offset + q.limit)) : json();
      Send(response, 200, body);
      if (limits.topCacheMs > 0) {
        // Expired entries are not removed one by one, so this clearing is what bounds the map, at
        // 4097 entries.
        std::lock_guard lock(cacheMutex_);
        if (topCache_.size() > 4096) topCache_.clear();  // deep pages crawled: start again
        topCache_[key] = {moment + std::chrono::milliseconds(limits.topCacheMs), response.body};
      }
      return;
    }
    if (route.kind == Route::Kind::Around) {
      const auto rows = store_->Around(route.board, q.span, route.player, q.radius, now);
      if (!rows) return Refuse(response, {404, "this player has no score in this span"});
      return Send(response, 200,
                  {{"board", route.board}, {"span", SpanName(q.span)}, {"period", SpanPeriod(q.span, now)},
                   {"rows", RowsJson(*rows)}});
    }
    const auto replay = store_->Replay(route.board, q.span, route.player, now);
    if (!replay) return Refuse(response, {404, "this player has no replay in this span"});
    response.status = 200;
    response.set_content(*replay, "application/octet-stream");
    return;
  }

  if (route.kind == Route::Kind::CreatePlayer) {
    // This hourly limit comes on top of the per-minute write limit already passed.
    if (limited("players", address, limits.playersPerAddressPerHour, 3600)) return;
    const NewPlayer created = store_->CreatePlayer(now);
    // The body carries the player's token, which no cache along the way may keep.
    response.set_header("Cache-Control", "no-store");
    return Send(response, 201, {{"player", created.player}, {"token", created.token}});
  }

  // Everything below acts for a player.
  const auto bearer = ParseBearer(request.get_header_value("Authorization"));
  // The token's form is checked first, so a malformed header costs no lookup in the store.
  if (const auto* refusal = std::get_if<Refusal>(&bearer)) return Refuse(response, *refusal);
  // From here the player's id comes from the token alone, so a request cannot act for someone else
  // by naming another id.
  const auto player = store_->Authenticate(std::get<std::string>(bearer));
  if (!player) return Refuse(response, {401, "a valid bearer token is needed"});

  if (route.kind == Route::Kind::SetName) {
    const auto name = ParseNameBody(request.body);
    if (const auto* refusal = std::get_if<Refusal>(&name)) return Refuse(response, *refusal);
    store_->SetName(*player, std::get<std::string>(name));
    return Send(response, 200, {{"player", *player}, {"name", std::get<std::string>(name)}});
  }

  // A round.
  if (limited("rounds", *player, limits.roundsPerPlayerPerMinute, 60)) return;
  // Compared as a whole: the same type followed by parameters is refused as well.
  const std::string type = request.get_header_value("Content-Type");
  if (type != "application/octet-stream") return Refuse(response, {415, "a replay is sent as application/octet-stream"});
  if (request.body.empty()) return Refuse(response, {400, "the body holds no replay"});
  // No future comes back when the pool cannot take the job; the client is told to retry instead of
  // being made to wait.
  auto future = verifiers_->Submit(request.body);
  if (!future) {
    response.set_header("Retry-After", std::to_string(limits.retryAfterSeconds));
    return Refuse(response, {503, "every verifier is busy; try again"});
  }
  // Blocks this request's thread until the verdict arrives, which is why the default thread count
  // allows for the whole queue.
  const VerifyResult result = future->get();
  // Without a finished run there is no verdict to read and no duration worth recording, so this
  // comes before both.
  if (result.kind != VerifyResult::Kind::Done) {
    metrics_.CountRefused("verifier_failed");
    return Refuse(response, {422, "the replay could not be re-simulated"});
  }
  metrics_.ObserveVerification(result.seconds);
  const Verification& v = result.verification;
  // This test must come first: an invalid verdict leaves `matches` and `ended` false and the
  // scores at 0, so the later checks would report the wrong reason.
  if (!v.valid) {
    metrics_.CountRefused("invalid_replay");
    return Refuse(response, {422, "not a valid replay: " + v.reason});
  }
  if (!v.matches) {
    metrics_.CountRefused("claim_mismatch");
    return Refuse(response, {422, "the replay re-simulates to score " + std::to_string(v.simulated.score) +
                                      ", not the claimed " + std::to_string(v.claimed.score)});
  }
  // A replay cut off before the round is decided is refused even when its claimed score matches.
  if (!v.ended) {
    metrics_.CountRefused("round_not_ended");
    return Refuse(response, {422, "the round does not end within its replay"});
  }
  // The score is signed and ParseVerification sets no range for it, so both ends are checked
  // before it reaches the board.
  if (v.simulated.score < 0 || v.simulated.score > MAX_SCORE) {
    metrics_.CountRefused("score_out_of_range");
    return Refuse(response, {422, "the score is out of range"});
  }
  // The score and digest stored are the simulated ones, not those the client claimed.
  const RoundRecord record =
      store_->RecordRound(route.board, *player, v.simulated.score, v.simulated.digest, v.seed, request.body, now);
  // The replay itself passed every check above; the conflict is over who sent it, hence 409 and
  // not 422.
  if (record.outcome == RoundRecord::Outcome::OtherPlayer) {
    metrics_.CountRefused("other_player");
    return Refuse(response, {409, "this replay was sent by another player"});
  }
  // `spans` holds the standing for each span by name, and `beaten` lists again the names of those
  // marked beaten, so a client need not search for them.
  json spans = json::object();
  json beaten = json::array();
  for (const SpanStanding& s : record.spans) {
    spans[SpanName(s.span)] = {{"period", s.period}, {"rank", s.rank}, {"best", s.best}, {"beaten", s.beaten}};
    if (s.beaten) beaten.push_back(SpanName(s.span));
  }
  // A repeated submission still gets a 200 with the standings, so a client that lost the first
  // answer can simply send the round again; only this header marks the difference.
  if (record.outcome == RoundRecord::Outcome::Repeated) response.set_header("X-Ovalith-Repeat", "true");
  Send(response, 200,
       {{"board", route.board}, {"player", *player}, {"score", v.simulated.score}, {"frames", v.simulated.frames},
        {"digest", v.simulated.digest}, {"seed", v.seed}, {"spans", spans}, {"beaten", beaten}});
}

}  // namespace ovl::server
