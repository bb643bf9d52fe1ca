/*
 * Signs a player in with the score service, sends recorded rounds to it and keeps the board's
 * three spans for the screen. The transport's thread only places answers in a locked inbox; Pump
 * takes them out, runs their handlers, turns reported scores into queued rounds and sends one
 * round at a time. Completions go through a list of their own and run from Pump too. Activate has
 * to come before SignIn for a stored account to be used, and Finish takes in the last answers
 * without running completions.
 */
#include "platform/OnlineGameServices.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <system_error>

#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/Excerpt.h"
#include "engine/Files.h"
#include "engine/JsonFile.h"
#include "engine/Log.h"
#include "platform/Deployment.h"

namespace ovl {

using nlohmann::json;

// The name goes unescaped into request paths and into queue file names, so only characters with no
// special meaning in either are let through. A dot would also upset the NUMBER.BOARD.replay split
// in LoadQueue.
bool IsOnlineBoardName(std::string_view text) {
  if (text.empty() || text.size() > 64) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

bool IsPlayerId(std::string_view text) {
  return text.size() == 32 &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

namespace {

constexpr std::size_t MAX_REPLAY_BYTES = 256u << 10;  // what the service takes at most
constexpr std::size_t MAX_ACCOUNT_BYTES = 64u << 10;

// The token as the service hands it out: the player's id, a dot, 64 hex digits. Anything else
// is never put into a header.
bool IsToken(std::string_view text) {
  // 32 + 1 + 64 makes 97 characters; the size is tested first, so text[32] is read only when it
  // exists.
  if (text.size() != 32 + 1 + 64 || text[32] != '.') return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == 32) continue;
    const char c = text[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string Line(const std::string& message) { return "online board: " + message; }

// A whole number that fits, or none: nlohmann keeps unsigned and signed apart.
std::optional<std::int64_t> WholeNumber(const json& value) {
  if (!value.is_number_integer()) return std::nullopt;
  // 9223372036854775808, one over INT64_MAX, is refused here instead of turning into a negative
  // number. A value written as 12.0 is a float to nlohmann and has already given none.
  if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
  return value.get<std::int64_t>();
}

// The service's one line of refusal, {"error": "why"}, made printable and short.
std::string RefusalReason(const HttpAnswer& answer) {
  // Parsed without exceptions: a body that is no JSON gives a discarded value, for which is_object
  // is false, so an HTML error page ends as "no reason given".
  const json body = json::parse(answer.body, nullptr, false);
  if (body.is_object() && body.contains("error") && body["error"].is_string())
    return PrintableLine(body["error"].get<std::string>().substr(0, 160));
  return "no reason given";
}

std::string Outcome(const HttpAnswer& answer) {
  // Status 0 means that no HTTP answer was taken in; the transport's failure text then tells why.
  if (answer.status == 0) return answer.failure.empty() ? "no answer" : answer.failure;
  return std::to_string(answer.status) + ": " + RefusalReason(answer);
}

// Why a row of the service's is not one, or none.
std::optional<std::string> ReadRow(const json& j, OnlineRow& row) {
  if (!j.is_object()) return "a row is no object";
  std::int64_t rank = 0;
  // Both defaults lie outside the valid range, so a missing key, a wrong type and a number too
  // large all fail the same two tests below.
  std::int64_t score = -1;
  if (j.contains("rank")) rank = WholeNumber(j["rank"]).value_or(0);
  if (j.contains("score")) score = WholeNumber(j["score"]).value_or(-1);
  if (rank < 1) return "a row's rank is no whole number from 1";
  if (score < 0) return "a row's score is no whole number from 0";
  if (!j.contains("player") || !j["player"].is_string() || !IsPlayerId(j["player"].get<std::string>()))
    return "a row's player is no player id";
  if (!j.contains("name") || !j["name"].is_string()) return "a row's name is no string";
  if (!j.contains("date") || !j["date"].is_string() || j["date"].get<std::string>().size() > 40)
    return "a row's date is no short string";
  const std::string name = j["name"].get<std::string>();
  // NameProblem refuses an empty name, but in a row it stands for a player who has not chosen one
  // yet, so it is let by first.
  if (!name.empty() && NameProblem(name)) return "a row's name breaks the names' rule";
  // The row is filled only after the last check, so a refused one stays as the caller passed it.
  row.rank = rank;
  row.score = score;
  row.player = j["player"].get<std::string>();
  row.name = name;
  row.date = j["date"].get<std::string>();
  return std::nullopt;
}

// Fills `rows` from the body's list and stops at the first bad row with its reason. Rows read
// before that one stay in `rows`, so the callers read into a local and publish it only on success.
std::optional<std::string> ReadRows(const json& body, std::vector<OnlineRow>& rows, std::size_t most) {
  if (!body.is_object() || !body.contains("rows") || !body["rows"].is_array()) return "no list of rows";
  if (body["rows"].size() > most) return "more rows than asked for";
  rows.clear();
  for (const json& j : body["rows"]) {
    OnlineRow row;
    if (auto problem = ReadRow(j, row)) return problem;
    rows.push_back(std::move(row));
  }
  return std::nullopt;
}

// Writes the same keys that ReadRow demands, so a kept board goes through the same checks when it
// is loaded again.
json RowsJson(const std::vector<OnlineRow>& rows) {
  json out = json::array();
  for (const OnlineRow& r : rows)
    out.push_back({{"rank", r.rank}, {"player", r.player}, {"name", r.name}, {"score", r.score}, {"date", r.date}});
  return out;
}

// Leading zeros make the order of the names the order of the numbers: 7 on a board "main" becomes
// 0000000007.main.replay. LoadQueue sorts by path and accepts exactly ten digits.
std::string QueueFileName(std::uint64_t number, const std::string& board) {
  char digits[24];
  std::snprintf(digits, sizeof digits, "%010llu", static_cast<unsigned long long>(number));
  return std::string(digits) + "." + board + ".replay";
}

}  // namespace

// Only takes its parts and derives the paths; nothing is read from disk before Activate. The
// transport may be null, and Request then answers with a failure of its own.
OnlineGameServices::OnlineGameServices(std::string url, std::filesystem::path data, SignInOutcome signInOutcome,
                                       std::unique_ptr<HttpTransport> httpTransport, bool print)
    : scoresUrl(std::move(url)),
      dataDir(std::move(data)),
      accountFile(dataDir / "account.json"),
      queueFolder(dataDir / "online-queue"),
      boardFile(dataDir / "online-board.json"),
      forced(signInOutcome),
      transport(std::move(httpTransport)),
      printDebug(print) {}

OnlineGameServices::~OnlineGameServices() {
  // The transport's thread ends before anything its answers would touch.
  quitting = true;
  // A limit of zero gives running requests no time to end. Answers that arrive now stay in the
  // inbox and their handlers do not run.
  if (transport) transport->Finish(std::chrono::milliseconds(0));
}

// ---------------------------------------------------------------------------------------------
// Plumbing

void OnlineGameServices::Debug(const std::string& message) {
  // With logging on, the lines are kept in debugLines even when they are not printed.
  if (!debugLogging) return;
  debugLines.push_back(message);
  if (printDebug) Log::Info("game services: " + message);
}

// Puts a completion off to a Pump instead of calling it here, so it never runs inside the call
// that asked for it. Asked for within frame 41 it is due at 42; outside a frame it is due at the
// current count, which the next Pump already meets.
void OnlineGameServices::Later(Completion completion, bool success, bool signIn) {
  if (!completion) return;
  const Engine& engine = Engine::Current();
  const std::uint64_t due = engine.time.frameCount + (engine.InFrame() ? 1 : 0);
  pending.push_back({due, std::move(completion), success, signIn});
}

// The handler runs later, from TakeAnswers, whether or not there is a transport. The text for the
// answer's note is built first, because the request is moved away below.
void OnlineGameServices::Request(HttpRequest request, Handler handler) {
  std::string what = request.method + " " + request.target;
  if (!transport) {
    // Handed over through the inbox like any other failure, so callers need no second path. The
    // default thread id keeps TakeAnswers from counting an answering thread for it.
    HttpAnswer none;
    none.failure = "no transport to the service";
    none.sentOn = std::thread::id();
    std::lock_guard lock(inbox->mutex);
    inbox->arrived.push_back({std::move(what), std::move(none), std::move(handler)});
    return;
  }
  // The answer comes on the transport's thread; it is only handed over here.
  std::shared_ptr<Inbox> box = inbox;
  // The callback holds the inbox by shared_ptr and not `this`, so a late answer still has a place
  // to go. The handlers do capture `this`, which is why they are only stored here and run from
  // TakeAnswers.
  transport->Send(std::move(request), [box, what = std::move(what), handler = std::move(handler)](HttpAnswer answer) mutable {
    std::lock_guard lock(box->mutex);
    box->arrived.push_back({std::move(what), std::move(answer), std::move(handler)});
  });
}

void OnlineGameServices::TakeAnswers(bool quittingNow) {
  // An answer's handler may ask again; those answers wait for the next call.
  std::vector<Arrived> arrived;
  {
    // Swapped out under the lock and handled outside it: a handler that calls Request without a
    // transport takes this same mutex again.
    std::lock_guard lock(inbox->mutex);
    arrived.swap(inbox->arrived);
  }
  // Set before the handlers run: they and Complete read it to tell whether completions and redraws
  // are still wanted.
  quitting = quittingNow;
  for (Arrived& a : arrived) {
    if (a.answer.sentOn != std::thread::id()) answeringThreads.insert(a.answer.sentOn);
    lastAnswer = AnswerNote{a.request, a.answer.status, a.answer.failure};
    if (a.handler) a.handler(a.answer);
  }
}

// Empties the list first, so each completion is passed on at most once even if its round stays
// queued and is answered again. While quitting the completions are discarded.
void OnlineGameServices::Complete(std::vector<Completion>& completions, bool success) {
  std::vector<Completion> due;
  due.swap(completions);
  if (quitting) return;
  for (Completion& c : due) Later(std::move(c), success);
}

// The order matters: answers come first, since they may sign the player in or free the queue; then
// reports become queued rounds; then a round is sent; then the completions that are due run.
void OnlineGameServices::Pump() {
  Engine& engine = Engine::Current();
  // The back key is the board's own: its name field lets go first, then the board closes.
  if (showing && screen != nullptr && !screen->IsShowing()) showing = false;
  TakeAnswers(false);
  // A default time point means that no repeat is wanted. One that is due is cleared before the
  // request so that it fires once, and it lapses without a request if the board has been closed.
  for (std::size_t s = 0; s < BOARD_SPANS; ++s) {
    if (askTopAgainAt[s] == std::chrono::steady_clock::time_point{} || std::chrono::steady_clock::now() < askTopAgainAt[s])
      continue;
    askTopAgainAt[s] = {};
    if (showing) AskSpan(static_cast<BoardSpan>(s));
  }
  ResolveReports();
  SendNextRound(false);
  if (pending.empty()) return;
  // Sorted into two lists before any completion runs: a completion may call back in and reach
  // Later, which adds to `pending` and would upset a loop over it.
  std::vector<Pending> waiting;
  std::vector<Pending> due;
  for (Pending& p : pending) (p.dueFrame <= engine.time.frameCount ? due : waiting).push_back(std::move(p));
  pending = std::move(waiting);
  for (Pending& p : due) {
    // While the completion of a successful sign-in runs, SubmitScore marks its reports as best
    // rounds, so ResolveReports reads the best replay for them and not the last one.
    catchingUp = p.signIn && p.success;
    p.completion(p.success);
    catchingUp = false;
  }
  // A catch-up asked for in a completion is read at once: its round is on disk already.
  ResolveReports();
  SendNextRound(false);
}

void OnlineGameServices::Finish(std::chrono::milliseconds limit) {
  // The round that ended in the last frame is still to be read and sent.
  ResolveReports();
  // Hands over all waiting rounds and not just one, as no further Pump is to follow; the transport
  // then has up to `limit` to get them through.
  SendNextRound(true);
  if (transport) transport->Finish(limit);
  // What arrived is taken in (a round off the queue, an account kept); no completion runs.
  TakeAnswers(true);
  // Reports that failed above may have added completions before `quitting` was set; they are
  // dropped with the rest.
  pending.clear();
}

void OnlineGameServices::Initialize(const GameServicesConfiguration&) {
  Debug("initialised for the score service at " + scoresUrl);
}

// Works once; later calls return at once. The account is loaded before the board, because
// LoadCachedBoard accepts a kept view only if it belongs to the account's player.
void OnlineGameServices::Activate() {
  if (activated) return;
  activated = true;
  LoadAccount();
  LoadQueue();
  LoadCachedBoard();
  Debug(account ? "active, with the player of this machine" : "active; nobody has signed in on this machine yet");
}

void OnlineGameServices::ShowAchievementsUI() { Debug("this game has no achievements"); }

// ---------------------------------------------------------------------------------------------
// The account

void OnlineGameServices::LoadAccount() {
  // Filled by the callback and moved into `account` only when the whole file has passed, so half
  // an account never comes into use.
  Account read;
  const auto result = ReadJsonFile(accountFile, MAX_ACCOUNT_BYTES, [&](const json& doc) -> Status {
    if (!doc.is_object()) return Fail("not an account");
    if (!doc.contains("player") || !doc["player"].is_string() || !IsPlayerId(doc["player"].get<std::string>()))
      return Fail("no player id");
    if (!doc.contains("token") || !doc["token"].is_string() || !IsToken(doc["token"].get<std::string>()))
      return Fail("no token of the service's shape");
    if (doc.contains("name") && (!doc["name"].is_string() ||
                                 (!doc["name"].get<std::string>().empty() && NameProblem(doc["name"].get<std::string>()))))
      return Fail("a name that is no name");
    read.player = doc["player"].get<std::string>();
    read.token = doc["token"].get<std::string>();
    if (doc.contains("name")) read.name = doc["name"].get<std::string>();
    return {};
  });
  if (result) {
    account = std::move(read);
    view.player = account->player;
    view.name = account->name;
    return;
  }
  // A missing file is a plain first start. An unreadable one may still hold a good account, so it
  // is left and writing is switched off. A damaged one is moved aside to make room for a new
  // player.
  switch (result.Error().status) {
    case JsonFileStatus::Missing:
      return;
    case JsonFileStatus::Unreadable:
      accountWritable = false;
      Log::Error(Line("the account " + accountFile.string() + " cannot be read (" + result.Error().reason +
                      "); it is left as it is and nobody is signed in this time"));
      return;
    case JsonFileStatus::Damaged:
      break;
  }
  // The reason never quotes the file: it may hold a token.
  if (Application::KeepsDataInMemory()) {
    accountWritable = false;
    Log::Error(Line("the account " + accountFile.string() + " is damaged (" + result.Error().reason +
                    "); another copy of the game holds the data folder, so it is left as it is"));
    return;
  }
  if (const auto keptAs = MoveAside(accountFile, ".bad")) {
    Log::Error(Line("the account " + accountFile.string() + " is damaged (" + result.Error().reason + "); kept as " +
                    keptAs->filename().string() + "; the next sign-in makes a new player"));
  } else {
    // With writing off, SignIn also refuses to create a player; otherwise the new account would be
    // written over the damaged file.
    accountWritable = false;
    Log::Error(Line("the account " + accountFile.string() + " is damaged (" + result.Error().reason +
                    ") and cannot be moved aside (" + keptAs.Error() + "); nobody signs in this time"));
  }
}

void OnlineGameServices::WriteAccount() {
  if (!account || !accountWritable) return;
  if (Application::KeepsDataInMemory()) return;  // the copy holding the folder writes it
  const json doc = {{"player", account->player}, {"token", account->token}, {"name", account->name}};
  // The file holds the bearer token, hence WriteSecretFile and not the WriteFileAtomic of the
  // board and the queue. If it fails, the player stays signed in for this run.
  if (const Status written = WriteSecretFile(accountFile, doc.dump(2) + "\n"); !written)
    Log::Error(Line("the account could not be kept (" + written.Error() + "); it lasts until the game quits"));
}

// The way out when the service answers 401. Queued rounds are kept, but SendNextRound sends none
// of them until somebody has signed in again.
void OnlineGameServices::ForgetAccount(const std::string& why) {
  signedIn = false;
  account.reset();
  view.player.clear();
  view.name.clear();
  if (Application::KeepsDataInMemory() || !accountWritable) {
    Log::Warning(Line(why + "; signed out"));
    return;
  }
  // Kept aside rather than removed: a player who had it restored from a copy can look at it.
  if (const auto keptAs = MoveAside(accountFile, ".bad")) {
    Log::Warning(Line(why + "; signed out, the account kept as " + keptAs->filename().string()));
  } else {
    accountWritable = false;
    Log::Warning(Line(why + "; signed out, and the account cannot be moved aside (" + keptAs.Error() + ")"));
  }
}

// A forced failure, a stored account or a folder that cannot be written settles the call without
// the service; only otherwise is a new player asked for. In each case the completion goes through
// Later, marked as a sign-in.
void OnlineGameServices::SignIn(Completion completion) {
  switch (forced) {
    case SignInOutcome::Fail:
      Debug("sign-in failed");
      Later(std::move(completion), false, true);
      return;
    case SignInOutcome::Cancel:
      Debug("sign-in cancelled by the player");
      Later(std::move(completion), false, true);
      return;
    case SignInOutcome::Succeed:
      break;
  }
  if (account) {
    // The service is asked nothing: a stored token counts until the service refuses it.
    signedIn = true;
    Debug("signed in as the player of this machine");
    Later(std::move(completion), true, true);
    return;
  }
  if (!accountWritable || Application::KeepsDataInMemory()) {
    // A player made now could never be kept; the copy that holds the data folder signs in.
    Log::Warning(Line("no player can be made now: its account could not be kept in the data folder"));
    Later(std::move(completion), false, true);
    return;
  }
  // Calls made while a player is being created join the same wait: one POST serves them all, so
  // two quick calls do not make two players.
  if (completion) signInWaiting.push_back(std::move(completion));
  if (creatingPlayer) return;
  creatingPlayer = true;
  Request({"POST", "/v1/players", "", "", ""}, [this](const HttpAnswer& answer) { OnPlayerCreated(answer); });
}

void OnlineGameServices::OnPlayerCreated(const HttpAnswer& answer) {
  creatingPlayer = false;
  bool ok = false;
  if (answer.status == 201) {
    const json body = json::parse(answer.body, nullptr, false);
    // Id and token are both checked before either is kept, because the id goes into request paths
    // and the token into a header.
    if (body.is_object() && body.contains("player") && body["player"].is_string() && body.contains("token") &&
        body["token"].is_string() && IsPlayerId(body["player"].get<std::string>()) &&
        IsToken(body["token"].get<std::string>())) {
      account = Account{body["player"].get<std::string>(), body["token"].get<std::string>(), ""};
      view.player = account->player;
      view.name.clear();
      WriteAccount();
      signedIn = true;
      ok = true;
      Debug("signed in as a new player");
    } else {
      Log::Warning(Line("sign-in failed: the service's new player is not one (malformed answer)"));
    }
  } else {
    Log::Warning(Line("sign-in failed: " + Outcome(answer)));
  }
  // Swapped out so that a later sign-in starts with an empty list. Everyone who waited gets the
  // same result, success or failure.
  std::vector<Completion> waiting;
  waiting.swap(signInWaiting);
  if (quitting) return;
  for (Completion& c : waiting) Later(std::move(c), ok, true);
}

// ---------------------------------------------------------------------------------------------
// Rounds

void OnlineGameServices::SubmitScore(std::string_view leaderboardId, std::int64_t score, Completion completion) {
  if (!signedIn || !account) {
    Debug("score " + std::to_string(score) + " not sent: not signed in");
    Later(std::move(completion), false);
    return;
  }
  if (!IsOnlineBoardName(leaderboardId)) {
    Log::Warning(Line("score " + std::to_string(score) + " not sent: the board's name " + QuotedExcerpt(leaderboardId) +
                      " is not one the service takes"));
    Later(std::move(completion), false);
    return;
  }
  // The game reports a round's score just before it records the round: its replay is read in
  // the next Pump, once it is there.
  Report report{std::string(leaderboardId), score, catchingUp, ++reportSequence, std::move(completion)};
  // A catch-up is no new round, so the place shown for the last round stays. A fresh round clears
  // it, and only the answer that carries this sequence number fills it again.
  if (!report.best) {
    lastPlace.reset();
    lastPlaceSequence = report.sequence;
  }
  reports.push_back(std::move(report));
}

// Pairs each reported score with its replay and queues the round if the two agree. A report that
// fails gets its completion with false and is not tried again.
void OnlineGameServices::ResolveReports() {
  std::vector<Report> due;
  due.swap(reports);
  for (Report& r : due) {
    std::vector<std::uint8_t> bytes;
    if (rounds != nullptr) bytes = r.best ? rounds->BestRound() : rounds->LastRound();
    // The replay's claimed score, if it is one of these rules' replays.
    bool claimed = false;
    std::int64_t claim = 0;
    if (rounds != nullptr && !bytes.empty()) {
      if (const std::optional<std::int64_t> c = rounds->ClaimOf(bytes)) {
        claimed = true;
        claim = *c;
      }
    }
    // The claim has to equal the reported score: with a score of 1200 and a replay that claims
    // 900, nothing is queued. This also stops a replay left over from an earlier round from being
    // sent for this one.
    if (!claimed || claim != r.score) {
      const std::string which = r.best ? "best" : "last";
      Log::Warning(Line("score " + std::to_string(r.score) + " not sent: " +
                        (bytes.empty() ? "there is no replay of the " + which + " round"
                         : !claimed    ? "the " + which + " round's replay is not one of these rules"
                                       : "the " + which + " round's replay claims " + std::to_string(claim))));
      if (!quitting) Later(std::move(r.completion), false);
      continue;
    }
    if (bytes.size() > MAX_REPLAY_BYTES) {
      Log::Warning(Line("score " + std::to_string(r.score) + " not sent: its replay is over 256 KiB"));
      if (!quitting) Later(std::move(r.completion), false);
      continue;
    }
    Enqueue(r, std::move(bytes));
  }
}

// Adds a round in memory and, if this copy of the game holds the data folder, on disk, so that it
// outlives the run. ResolveReports has checked its claim and size by now.
void OnlineGameServices::Enqueue(const Report& report, std::vector<std::uint8_t> bytes) {
  Report r = report;
  // The same round asked twice (the catch-up of a best round still waiting) goes once.
  for (QueuedRound& q : queue) {
    if (q.bytes == bytes && q.board == r.board) {
      if (r.completion) q.completions.push_back(std::move(r.completion));
      // The entry takes over the newer sequence, so its answer sets lastPlace for this report. A
      // catch-up leaves the entry's own sequence as it was.
      if (!r.best) q.reportSequence = r.sequence;
      return;
    }
  }
  // Makes room before the new round is added. Rounds in flight are passed over, as their answers
  // are still to come; if all of them are, the loop ends and the round is added all the same.
  while (queue.size() >= QUEUE_LIMIT) {
    // The oldest that is not on its way goes.
    auto oldest = std::find_if(queue.begin(), queue.end(), [](const QueuedRound& q) { return !q.inFlight; });
    if (oldest == queue.end()) break;
    Log::Warning(Line("the queue holds " + std::to_string(QUEUE_LIMIT) + " rounds; the oldest" +
                      (oldest->score >= 0 ? " (score " + std::to_string(oldest->score) + ")" : std::string()) +
                      " is dropped"));
    // Comes after the log line because it erases the entry that `oldest` points to.
    DropFromQueue(oldest->number);
  }
  QueuedRound q;
  q.number = nextNumber++;
  q.board = r.board;
  q.bytes = std::move(bytes);
  q.score = r.score;
  // Zero tells OnRoundAnswer that this is a catch-up, whose rank is not the last round's place.
  q.reportSequence = r.best ? 0 : r.sequence;
  if (r.completion) q.completions.push_back(std::move(r.completion));
  if (!Application::KeepsDataInMemory()) {
    const std::filesystem::path file = queueFolder / QueueFileName(q.number, q.board);
    if (const Status written = WriteFileAtomic(file, q.bytes)) {
      // Set only once the write has succeeded; an empty path later means that there is no file to
      // remove.
      q.file = file;
    } else {
      Log::Warning(Line("the round of score " + std::to_string(q.score) + " could not be queued on disk (" +
                        written.Error() + "); it waits in memory"));
    }
  }
  queue.push_back(std::move(q));
}

// Takes a round out for good: the file, then its completions with false, then the entry, whose
// erasure ends `it` and any reference to it. An unknown number changes nothing.
void OnlineGameServices::DropFromQueue(std::uint64_t number) {
  const auto it = std::find_if(queue.begin(), queue.end(), [&](const QueuedRound& q) { return q.number == number; });
  if (it == queue.end()) return;
  if (!it->file.empty()) {
    std::error_code ec;
    // A file left behind would be loaded and sent again by the next run, so a failure is logged.
    std::filesystem::remove(it->file, ec);
    if (ec) Log::Warning(Line("could not remove " + it->file.string() + " (" + ec.message() + ")"));
  }
  Complete(it->completions, false);
  queue.erase(it);
}

void OnlineGameServices::LoadQueue() {
  std::error_code ec;
  if (!std::filesystem::is_directory(queueFolder, ec)) return;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(queueFolder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(".tmp")) {
      // What a killed run left half-written; only the copy holding the folder clears it.
      if (!Application::KeepsDataInMemory()) std::filesystem::remove(entry.path(), ec);
      continue;
    }
    if (name.ends_with(".replay")) files.push_back(entry.path());
  }
  // The directory is listed in no set order. Sorting puts the oldest first, thanks to the padded
  // numbers, and both sending and dropping start from the front.
  std::sort(files.begin(), files.end());
  for (const std::filesystem::path& file : files) {
    const std::string name = file.filename().string();
    // NUMBER.BOARD.replay
    const std::size_t dot = name.find('.');
    const std::string digits = name.substr(0, dot);
    // The 7 is the length of ".replay": 0000000007.main.replay has 22 characters and its first dot
    // at 10, so 22 - 10 - 1 - 7 leaves 4, for "main".
    const std::string board = dot == std::string::npos ? "" : name.substr(dot + 1, name.size() - dot - 1 - 7);
    const bool numbered = digits.size() == 10 && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!numbered || !IsOnlineBoardName(board)) {
      Log::Warning(Line("the queue's " + QuotedExcerpt(name) + " is no queued round; left alone"));
      continue;
    }
    const auto read = ReadRegularFile(file, MAX_REPLAY_BYTES);
    if (!read || read->empty()) {
      Log::Warning(Line("the queued round " + name + " cannot be read (" +
                        (read ? std::string("empty") : read.Error().reason) + "); left alone"));
      continue;
    }
    QueuedRound q;
    // Exactly ten digits were checked above, so the value is at most 9999999999 and stoull does
    // not throw.
    q.number = std::stoull(digits);
    q.board = board;
    q.bytes = *read;
    q.file = file;
    // Keeps new numbers above the loaded ones: with 3 and 8 waiting, the next round gets at least
    // 9, so the file order stays the order of age.
    nextNumber = std::max(nextNumber, q.number + 1);
    queue.push_back(std::move(q));
  }
  while (queue.size() > QUEUE_LIMIT) {
    Log::Warning(Line("the queue holds more than " + std::to_string(QUEUE_LIMIT) + " rounds; the oldest is dropped"));
    DropFromQueue(queue.front().number);
  }
  if (!queue.empty()) Debug(std::to_string(queue.size()) + " rounds wait to be sent");
}

// Normally one round is in flight at a time, taken from the front of the queue. While quitting,
// all that are left are handed over, even beside one already on its way.
void OnlineGameServices::SendNextRound(bool quittingNow) {
  if (queue.empty() || !signedIn || !account) return;
  const bool onItsWay = std::any_of(queue.begin(), queue.end(), [](const QueuedRound& q) { return q.inFlight; });
  // The backoff (and the service's Retry-After) holds even as the game quits.
  if (std::chrono::steady_clock::now() < nextTry || (onItsWay && !quittingNow)) return;
  for (QueuedRound& q : queue) {
    if (q.inFlight) continue;
    // LoadQueue sets no score, so it is taken from the replay here; it stays -1 if no claim can be
    // read. It only serves the log messages.
    if (q.score < 0 && rounds != nullptr) q.score = rounds->ClaimOf(q.bytes).value_or(-1);
    // Marked before the request goes out, so that the next Pump does not send the round twice.
    // OnRoundAnswer clears it.
    q.inFlight = true;
    HttpRequest request{"POST", "/v1/boards/" + q.board + "/rounds", std::string(q.bytes.begin(), q.bytes.end()),
                        "application/octet-stream", account->token};
    // The handler keeps the number and not a reference, as the queue may shift or lose entries
    // before the answer comes.
    const std::uint64_t number = q.number;
    Request(std::move(request), [this, number](const HttpAnswer& answer) { OnRoundAnswer(number, answer); });
    if (!quittingNow) return;
  }
}

// Each failure doubles the wait, from FIRST_BACKOFF up to MAX_BACKOFF. A Retry-After, itself cut
// to 3600 s, can only lengthen it: with a wait of 20 s, 5 keeps 20, 90 gives 90 and 90000 gives
// 3600. A negative value means that there was none.
void OnlineGameServices::BackOff(int retryAfterSeconds) {
  backoff = backoff.count() == 0 ? FIRST_BACKOFF : std::min(MAX_BACKOFF, backoff * 2);
  std::chrono::seconds wait = backoff;
  if (retryAfterSeconds >= 0) wait = std::max(wait, std::chrono::seconds(std::min(retryAfterSeconds, 3600)));
  nextTry = std::chrono::steady_clock::now() + wait;
}

// Settles a round by its answer: a well-formed 200 takes it off the queue, a 401 signs out and
// keeps it, trouble that may pass keeps it and backs off, and any other status drops it.
void OnlineGameServices::OnRoundAnswer(std::uint64_t number, const HttpAnswer& answer) {
  const auto it = std::find_if(queue.begin(), queue.end(), [&](const QueuedRound& q) { return q.number == number; });
  if (it == queue.end()) return;  // dropped meanwhile by the queue's bound
  QueuedRound& q = *it;
  q.inFlight = false;
  const std::string what = q.score >= 0 ? "the round of score " + std::to_string(q.score) : "a queued round";
  if (answer.status == 200) {
    const json body = json::parse(answer.body, nullptr, false);
    std::optional<std::int64_t> rank;
    std::optional<std::int64_t> score;
    if (body.is_object() && body.contains("score")) score = WholeNumber(body["score"]);
    if (body.is_object() && body.contains("spans") && body["spans"].is_object() && body["spans"].contains("day") &&
        body["spans"]["day"].is_object() && body["spans"]["day"].contains("rank"))
      rank = WholeNumber(body["spans"]["day"]["rank"]);
    if (!score || !rank || *rank < 1) {
      // Nothing is taken from it: the round stays queued, and the service, which counts a round
      // once, is asked again later.
      Log::Warning(Line(what + ": the service's answer is not one (malformed or of the wrong types); it stays queued"));
      BackOff(-1);
      Complete(q.completions, false);
      return;
    }
    Debug(what + " is on the board, #" + std::to_string(*rank) + " today" + (answer.repeat ? " (sent before)" : ""));
    // Only the newest reported round sets the place: with reports 4 and 5 both queued, the answer
    // for 4 is passed over, because lastPlaceSequence is 5 by then.
    if (q.reportSequence != 0 && q.reportSequence == lastPlaceSequence) lastPlace = RoundPlace{BoardSpan::Day, *rank};
    // One success ends the backoff, so the next waiting round can go out without delay.
    backoff = std::chrono::seconds(0);
    nextTry = {};
    std::vector<Completion> done;
    // Saved from the entry, which the erase below destroys; neither `q` nor `it` may be used after
    // that.
    done.swap(q.completions);
    if (!q.file.empty()) {
      std::error_code ec;
      std::filesystem::remove(q.file, ec);
    }
    queue.erase(it);
    Complete(done, true);
    // A board that is open shows the round.
    if (showing && !quitting) AskSpan(tab);
    return;
  }
  // No answer, a 5xx, a 429 and anything else below 400 say nothing final about the round. What
  // remains is the 4xx range: 401 is handled next, and one such as 413 is final.
  const bool later = answer.status == 0 || answer.status >= 500 || answer.status == 429 || answer.status < 200 ||
                     (answer.status >= 200 && answer.status < 400);
  if (answer.status == 401) {
    ForgetAccount("the service no longer knows this player's token");
    Complete(q.completions, false);
    return;
  }
  if (later) {
    BackOff(answer.retryAfterSeconds);
    // The cast rounds down, so the message puts a floor of 1 under it and does not promise a try
    // in 0 s.
    const auto wait = std::chrono::duration_cast<std::chrono::seconds>(nextTry - std::chrono::steady_clock::now());
    Log::Warning(Line(what + " waits to be sent (" + Outcome(answer) + "); " + std::to_string(queue.size()) +
                      " queued, next try in " + std::to_string(std::max<long long>(1, wait.count())) + " s"));
    // The completion gets false now, although the round may still reach the board later; it is not
    // called a second time then.
    Complete(q.completions, false);
    return;
  }
  // Refused for good (a doctored replay, another player's, too large, ...): it leaves the queue.
  Log::Warning(Line(what + " was refused (" + Outcome(answer) + "); it leaves the queue"));
  DropFromQueue(number);
}

// ---------------------------------------------------------------------------------------------
// The board

void OnlineGameServices::LoadCachedBoard() {
  // Everything is read into locals. The view changes only when the whole file has passed and its
  // player is the one of the account.
  std::array<OnlineSpanView, BOARD_SPANS> spans;
  std::string player;
  const auto result = ReadJsonFile(boardFile, MAX_JSON_FILE_BYTES, [&](const json& doc) -> Status {
    if (!doc.is_object() || !doc.contains("player") || !doc["player"].is_string() || !doc.contains("spans") ||
        !doc["spans"].is_object())
      return Fail("not a kept board");
    player = doc["player"].get<std::string>();
    for (std::size_t s = 0; s < BOARD_SPANS; ++s) {
      const std::string name(SpanName(static_cast<BoardSpan>(s)));
      if (!doc["spans"].contains(name)) return Fail("no span " + name);
      const json& j = doc["spans"][name];
      if (!j.is_object() || !j.contains("period") || !j["period"].is_string() || !j.contains("around"))
        return Fail("span " + name + " is not one");
      spans[s].period = j["period"].get<std::string>();
      if (auto problem = ReadRows(j, spans[s].top, TOP_ROWS)) return Fail(*problem);
      // The rows around lie under a key of their own and are wrapped as "rows" to go through
      // ReadRows. At most the player and AROUND_RADIUS rows on either side are accepted.
      if (auto problem = ReadRows(json{{"rows", j["around"]}}, spans[s].around, 2 * AROUND_RADIUS + 1))
        return Fail(*problem);
      for (const char* key : {"ownRank", "ownBest"}) {
        // WriteCachedBoard keeps an unknown rank or best as null, so null counts as absent here
        // and not as an error.
        if (!j.contains(key) || j[key].is_null()) continue;
        const auto value = WholeNumber(j[key]);
        if (!value) return Fail(std::string(key) + " is no whole number");
        (std::string_view(key) == "ownRank" ? spans[s].ownRank : spans[s].ownBest) = *value;
      }
    }
    return {};
  });
  if (!result) {
    if (result.Error().status != JsonFileStatus::Missing)
      Log::Warning(Line("the kept board " + boardFile.string() + " is not used (" + result.Error().reason + ")"));
    return;
  }
  if (!account || player != account->player) return;  // another player's view
  view.spans = std::move(spans);
  view.cached = true;
  cacheLoaded = true;
}

// Keeps the three spans together with the player's id. LoadCachedBoard compares that id with the
// account's, so without one there is nothing worth writing.
void OnlineGameServices::WriteCachedBoard() {
  if (Application::KeepsDataInMemory() || view.player.empty()) return;
  json spans = json::object();
  for (std::size_t s = 0; s < BOARD_SPANS; ++s) {
    const OnlineSpanView& v = view.spans[s];
    spans[std::string(SpanName(static_cast<BoardSpan>(s)))] = {
        {"period", v.period},
        {"rows", RowsJson(v.top)},
        {"around", RowsJson(v.around)},
        {"ownRank", v.ownRank ? json(*v.ownRank) : json()},
        {"ownBest", v.ownBest ? json(*v.ownBest) : json()}};
  }
  const json doc = {{"player", view.player}, {"spans", spans}};
  if (const Status written = WriteFileAtomic(boardFile, doc.dump(1) + "\n"); !written)
    Log::Warning(Line("the board could not be kept for later (" + written.Error() + ")"));
}

// With the board closed or no screen set, this only refreshes the local best, so handlers can call
// it without asking whether the board is open.
void OnlineGameServices::Redraw() {
  if (localBest) view.localBest = localBest();
  if (screen != nullptr && showing) screen->ShowOnline(view, tab);
}

void OnlineGameServices::ShowLeaderboardUI(std::string_view leaderboardId) {
  if (!IsOnlineBoardName(leaderboardId)) {
    Log::Warning(Line("the board " + QuotedExcerpt(leaderboardId) + " is not one the service has"));
    return;
  }
  boardId = std::string(leaderboardId);
  showing = true;
  // Counts from this opening on: OnTop calls the board ready only once all three spans have been
  // answered since. A kept view, if one was loaded, is drawn in the meantime.
  fresh = {};
  topAskedAgain = {};
  askTopAgainAt = {};
  view.state = BoardState::Loading;
  view.cached = cacheLoaded;
  if (screen == nullptr) Debug("no screen to show the online board on");
  Redraw();
  // The tab on show first.
  AskSpan(tab);
  for (std::size_t s = 0; s < BOARD_SPANS; ++s)
    if (static_cast<BoardSpan>(s) != tab) AskSpan(static_cast<BoardSpan>(s));
}

void OnlineGameServices::SelectSpan(BoardSpan span) {
  tab = span;
  Redraw();
  if (!boardId.empty()) AskSpan(span);
}

void OnlineGameServices::AskSpan(BoardSpan span) {
  if (boardId.empty()) return;
  const std::string target = "/v1/boards/" + boardId + "?span=" + std::string(SpanName(span)) +
                             "&limit=" + std::to_string(TOP_ROWS);
  Request({"GET", target, "", "", ""}, [this, span](const HttpAnswer& answer) { OnTop(span, answer); });
}

// One failed span marks the whole board offline, and the rows already in the view stay. OnTop
// lifts that only when all spans are fresh; opening the board again sets it back to loading.
void OnlineGameServices::SpanFailed(BoardSpan span, const std::string& why) {
  Log::Warning(Line("the " + std::string(SpanName(span)) + " board is not shown fresh: " + why));
  view.state = BoardState::Offline;
  Redraw();
}

void OnlineGameServices::OnTop(BoardSpan span, const HttpAnswer& answer) {
  if (quitting) return;
  if (answer.status != 200) return SpanFailed(span, Outcome(answer));
  const json body = json::parse(answer.body, nullptr, false);
  OnlineSpanView got;
  if (body.is_discarded()) return SpanFailed(span, "the answer is not JSON");
  if (!body.is_object() || !body.contains("period") || !body["period"].is_string() ||
      body["period"].get<std::string>().size() > 40)
    return SpanFailed(span, "the answer has no period");
  if (auto problem = ReadRows(body, got.top, TOP_ROWS)) return SpanFailed(span, *problem);
  got.period = body["period"].get<std::string>();
  const std::size_t s = static_cast<std::size_t>(span);
  // An empty view.player matches no row, since ReadRow accepts only ids of 32 hex digits.
  const auto mine = std::find_if(got.top.begin(), got.top.end(), [&](const OnlineRow& r) { return r.player == view.player; });
  if (mine != got.top.end()) {
    got.ownRank = mine->rank;
    got.ownBest = mine->score;
  } else if (!view.player.empty()) {
    // Not in the top ten: the rows around the player, if the player has one here.
    const std::string target = "/v1/boards/" + boardId + "/around/" + view.player +
                               "?span=" + std::string(SpanName(span)) + "&radius=" + std::to_string(AROUND_RADIUS);
    Request({"GET", target, "", "", ""}, [this, span](const HttpAnswer& a) { OnAround(span, a); });
  }
  // Replaces the whole span, so its rows around are empty until OnAround brings them. That handler
  // runs from a later TakeAnswers and therefore finds this span already in place.
  view.spans[s] = std::move(got);
  fresh[s] = true;
  const bool all = std::all_of(fresh.begin(), fresh.end(), [](bool f) { return f; });
  // With no failure and two of three spans fresh, the board is still loading. If one span failed,
  // a good answer for another leaves it offline, and the third fresh span makes it ready.
  if (view.state != BoardState::Offline || all) view.state = all ? BoardState::Ready : BoardState::Loading;
  view.cached = cacheLoaded && !all;
  if (all) {
    // Fresh rows have replaced the kept ones, so opening the board again in this run no longer
    // marks it as cached.
    cacheLoaded = false;
    WriteCachedBoard();
  }
  Redraw();
}

void OnlineGameServices::OnAround(BoardSpan span, const HttpAnswer& answer) {
  if (quitting) return;
  const std::size_t s = static_cast<std::size_t>(span);
  if (answer.status == 404) return;  // no row of the player's in this span
  if (answer.status != 200) return SpanFailed(span, Outcome(answer));
  const json body = json::parse(answer.body, nullptr, false);
  std::vector<OnlineRow> around;
  if (body.is_discarded()) return SpanFailed(span, "the answer is not JSON");
  if (auto problem = ReadRows(body, around, 2 * AROUND_RADIUS + 1)) return SpanFailed(span, *problem);
  const auto mine = std::find_if(around.begin(), around.end(), [&](const OnlineRow& r) { return r.player == view.player; });
  if (mine == around.end()) return SpanFailed(span, "the rows around the player do not hold the player");
  view.spans[s].ownRank = mine->rank;
  view.spans[s].ownBest = mine->score;
  if (mine->rank <= static_cast<std::int64_t>(TOP_ROWS)) {
    // The player is in the top ten, yet the top page had no row of theirs: the service keeps a
    // page of the top for a moment, and this one was from before the player's last round. The
    // top is asked for again once that moment has passed; no rows around are shown meanwhile.
    view.spans[s].around.clear();
    // Done once for each span and opening: if the repeated page is still an old one, no further
    // repeat is set, so the board does not go on polling.
    if (!topAskedAgain[s]) {
      topAskedAgain[s] = true;
      askTopAgainAt[s] = std::chrono::steady_clock::now() + TOP_PAGE_KEPT;
    }
    Redraw();
    return;
  }
  view.spans[s].around = std::move(around);
  // OnTop may have written the board before these rows arrived, so it is written again with them.
  // While a span is still missing, the write is left to OnTop.
  if (std::all_of(fresh.begin(), fresh.end(), [](bool f) { return f; })) WriteCachedBoard();
  Redraw();
}

void OnlineGameServices::SetName(std::string name) {
  if (const auto problem = NameProblem(name)) {
    view.nameRefusal = *problem;
    Redraw();
    return;
  }
  if (!signedIn || !account) {
    view.nameRefusal = "sign in first";
    Redraw();
    return;
  }
  view.namePending = true;
  view.nameRefusal.clear();
  Redraw();
  const json body = {{"name", name}};
  Request({"PUT", "/v1/players/me", body.dump(), "application/json", account->token},
          [this, name](const HttpAnswer& answer) {
            // Cleared before the status is looked at, so the name does not stay pending whatever
            // the answer was.
            view.namePending = false;
            if (answer.status == 200) {
              const json got = json::parse(answer.body, nullptr, false);
              // The new name counts only if the service repeats it exactly; anything else leaves
              // the account and the view with the old one.
              if (!got.is_object() || !got.contains("name") || !got["name"].is_string() || got["name"].get<std::string>() != name) {
                Log::Warning(Line("the name change's answer is not one (malformed or of the wrong types)"));
                view.nameRefusal = "the board gave an answer that is not one; try again later";
              } else if (account) {
                // The account may have been forgotten between the request and this answer, hence
                // the test before it is changed.
                account->name = name;
                view.name = name;
                WriteAccount();
              }
            } else if (answer.status == 401) {
              ForgetAccount("the service no longer knows this player's token");
              view.nameRefusal = "sign in again";
            } else if (answer.status >= 400 && answer.status < 500 && answer.status != 429) {
              // A 4xx other than 401 and 429 is the service's verdict on the name, so its own
              // reason is shown to the player. Other failures get a fixed line, as they say
              // nothing about the name.
              view.nameRefusal = RefusalReason(answer);
              Log::Warning(Line("the name was refused (" + Outcome(answer) + ")"));
            } else {
              view.nameRefusal = "the board cannot be reached; try again later";
              Log::Warning(Line("the name was not changed (" + Outcome(answer) + ")"));
            }
            if (!quitting) Redraw();
          });
}

void OnlineGameServices::WatchRow(const OnlineRow& row, BoardSpan span) {
  // The board and the id both go into the request path, so neither may be empty and the id must
  // have its full shape.
  if (boardId.empty() || !IsPlayerId(row.player)) {
    Log::Warning(Line("that row's round cannot be asked for"));
    return;
  }
  const std::string target =
      "/v1/boards/" + boardId + "/players/" + row.player + "/replay?span=" + std::string(SpanName(span));
  Request({"GET", target, "", "", ""}, [this](const HttpAnswer& answer) {
    if (quitting) return;
    if (answer.status != 200) {
      Log::Warning(Line("that round cannot be watched (" + Outcome(answer) + ")"));
      return;
    }
    std::vector<std::uint8_t> bytes(answer.body.begin(), answer.body.end());
    // Checked before the bytes are handed on, as a 200 alone does not make them a replay. Without
    // `rounds` the claim cannot be read, and the size alone decides.
    if (bytes.empty() || bytes.size() > MAX_REPLAY_BYTES || (rounds != nullptr && !rounds->ClaimOf(bytes))) {
      Log::Warning(Line("that round cannot be watched: what came is no replay of these rules"));
      return;
    }
    if (!playReplay) {
      Debug("a round was fetched, but nothing plays it");
      return;
    }
    playReplay(std::move(bytes));
  });
}

}  // namespace ovl
