#pragma once
// The game services of the online board: the player is an anonymous player of the score
// service, every round is sent there with its replay (the service re-simulates it before it
// counts), and the leaderboard screen shows today's, this week's and the all-time board.
//
// Everything here runs on the main thread; the requests go through an HttpTransport (a worker
// thread natively, the browser's fetch on the page) and their answers are taken in by Pump(),
// once a frame, so a slow or absent service never holds a frame up.
//
// What it keeps in the data folder:
//   account.json        {player, token, name}: the player's id and token, mode 0600, never logged
//   online-queue/       the rounds not yet on the board, one file each, sent oldest first
//   online-board.json   the last board the service gave, shown while loading or offline

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/GameServicesClient.h"
#include "platform/HttpTransport.h"
#include "platform/LocalGameServices.h"
#include "platform/OnlineBoard.h"

namespace ovl {

class OnlineGameServices : public GameServicesClient, public OnlineBoardActions {
 public:
  static constexpr std::size_t QUEUE_LIMIT = 32;  // rounds waiting at most; the oldest goes first
  static constexpr std::size_t TOP_ROWS = 10;
  static constexpr int AROUND_RADIUS = 2;
  // Waits between two tries while the service cannot take a round: doubling from the first up to
  // the cap, or what the service's Retry-After asks (up to an hour).
  static constexpr std::chrono::seconds FIRST_BACKOFF{1};
  static constexpr std::chrono::seconds MAX_BACKOFF{60};

  // scoresUrl: checked before (ParseScoresUrl). forced: OVALITH_SIGN_IN; Succeed is the real
  // sign-in. printDebug as for the local services.
  OnlineGameServices(std::string scoresUrl, std::filesystem::path dataDir, SignInOutcome forced,
                     std::unique_ptr<HttpTransport> transport, bool printDebug = false);
  ~OnlineGameServices() override;

  // The game-services client.
  void Initialize(const GameServicesConfiguration& configuration) override;
  void SetDebugLogging(bool on) override { debugLogging = on; }
  void Activate() override;
  bool IsSignedIn() const override { return signedIn; }
  void SignIn(Completion completion) override;
  // A round's score (or, from the sign-in's completion, the best score's catch-up): sent with
  // the replay that claims it, read once the round has been recorded, in the next Pump.
  void SubmitScore(std::string_view leaderboardId, std::int64_t score, Completion completion) override;
  void ShowLeaderboardUI(std::string_view leaderboardId) override;
  void ShowAchievementsUI() override;
  void Pump() override;
  void Finish(std::chrono::milliseconds limit) override;

  // The board's controls.
  void SelectSpan(BoardSpan span) override;
  void SetName(std::string name) override;
  void WatchRow(const OnlineRow& row, BoardSpan span) override;
  const OnlineBoardView& View() const override { return view; }
  std::optional<RoundPlace> LastRoundPlace() const override { return lastPlace; }

  // Set by the game.
  void SetScreen(OnlineBoardScreen* value) { screen = value; }
  OnlineBoardScreen* Screen() const { return screen; }
  void SetRoundReplays(const RoundReplays* value) { rounds = value; }
  // This machine's best score, shown on the board while the service cannot be reached.
  void SetLocalBest(std::function<std::int64_t()> best) { localBest = std::move(best); }

  // What the state dump shows (never the token).
  struct AnswerNote {
    std::string request;  // "POST /v1/players", "GET /v1/boards/B?span=day&limit=10", ...
    int status = 0;       // 0: no answer (failure says why)
    std::string failure;
  };
  std::size_t Queued() const { return queue.size(); }
  const std::optional<AnswerNote>& LastAnswer() const { return lastAnswer; }
  BoardSpan Tab() const { return tab; }
  const std::string& ScoresUrlText() const { return scoresUrl; }
  const std::vector<std::string>& DebugLines() const { return debugLines; }
  // The threads the answers so far were read on: never the frame's.
  const std::set<std::thread::id>& AnsweringThreads() const { return answeringThreads; }
  const std::filesystem::path& AccountFile() const { return accountFile; }
  const std::filesystem::path& QueueFolder() const { return queueFolder; }

 private:
  using Handler = std::function<void(const HttpAnswer&)>;
  struct Arrived {
    std::string request;
    HttpAnswer answer;
    Handler handler;
  };
  // What the transport's thread hands over; Pump takes it on the main thread.
  struct Inbox {
    std::mutex mutex;
    std::vector<Arrived> arrived;
  };
  struct Pending {
    std::uint64_t dueFrame = 0;
    Completion completion;
    bool success = false;
    bool signIn = false;  // a sign-in's completion: a score it submits is the catch-up
  };
  struct Report {
    std::string board;
    std::int64_t score = 0;
    bool best = false;  // the catch-up: the best round, not the last
    std::uint64_t sequence = 0;
    Completion completion;
  };
  struct QueuedRound {
    std::uint64_t number = 0;  // its place in the queue, and its file's name
    std::string board;
    std::vector<std::uint8_t> bytes;
    std::int64_t score = -1;  // the claim, -1 when not known (read back from the folder)
    std::uint64_t reportSequence = 0;  // 0 for one read back from the folder
    std::vector<Completion> completions;
    std::filesystem::path file;  // empty while it lives in memory only
    bool inFlight = false;
  };

  void Request(HttpRequest request, Handler handler);
  void Later(Completion completion, bool success, bool signIn = false);
  void Debug(const std::string& message);
  void TakeAnswers(bool quitting);

  void LoadAccount();
  void WriteAccount();
  void ForgetAccount(const std::string& why);
  void OnPlayerCreated(const HttpAnswer& answer);

  void LoadQueue();
  void ResolveReports();
  void Enqueue(const Report& report, std::vector<std::uint8_t> bytes);
  void DropFromQueue(std::uint64_t number);
  // The oldest round, when none is on its way and the backoff allows; quitting, every round
  // the backoff allows (the transport sends them in order, and the game waits a moment).
  void SendNextRound(bool quittingNow);
  void OnRoundAnswer(std::uint64_t number, const HttpAnswer& answer);
  void BackOff(int retryAfterSeconds);
  void Complete(std::vector<Completion>& completions, bool success);

  void LoadCachedBoard();
  void WriteCachedBoard();
  void AskSpan(BoardSpan span);
  void OnTop(BoardSpan span, const HttpAnswer& answer);
  void OnAround(BoardSpan span, const HttpAnswer& answer);
  void SpanFailed(BoardSpan span, const std::string& why);
  void Redraw();

  std::string scoresUrl;
  std::filesystem::path dataDir;
  std::filesystem::path accountFile;
  std::filesystem::path queueFolder;
  std::filesystem::path boardFile;
  SignInOutcome forced;
  std::unique_ptr<HttpTransport> transport;
  std::shared_ptr<Inbox> inbox = std::make_shared<Inbox>();
  bool debugLogging = false;
  bool printDebug = false;
  std::vector<std::string> debugLines;
  bool activated = false;
  bool quitting = false;

  // The account.
  struct Account {
    std::string player;
    std::string token;
    std::string name;
  };
  std::optional<Account> account;
  bool accountWritable = true;  // false when a file there could not be read or kept aside
  bool signedIn = false;
  bool creatingPlayer = false;
  std::vector<Completion> signInWaiting;
  bool catchingUp = false;  // inside a sign-in's completion

  // The reports waiting for their round to be recorded, and the queue.
  std::vector<Report> reports;
  std::uint64_t reportSequence = 0;
  std::deque<QueuedRound> queue;
  std::uint64_t nextNumber = 1;
  std::chrono::steady_clock::time_point nextTry{};
  std::chrono::seconds backoff{0};
  std::optional<RoundPlace> lastPlace;
  std::uint64_t lastPlaceSequence = 0;  // the report whose place is wanted

  // The board.
  std::string boardId;
  OnlineBoardView view;
  BoardSpan tab = BoardSpan::Day;
  // A top page older than the player's own rank: asked for once more, this long after.
  static constexpr std::chrono::milliseconds TOP_PAGE_KEPT{600};
  std::array<bool, BOARD_SPANS> topAskedAgain{};
  std::array<std::chrono::steady_clock::time_point, BOARD_SPANS> askTopAgainAt{};
  std::array<bool, BOARD_SPANS> fresh{};  // answered since the board was last asked for
  bool cacheLoaded = false;
  bool showing = false;
  OnlineBoardScreen* screen = nullptr;
  const RoundReplays* rounds = nullptr;
  std::function<std::int64_t()> localBest;

  std::optional<AnswerNote> lastAnswer;
  std::set<std::thread::id> answeringThreads;
  std::vector<Pending> pending;
};

// A board's name as the service takes it in a path: 1 to 64 letters, digits, - or _.
bool IsOnlineBoardName(std::string_view text);
// A player's id as the service gives it: 32 lowercase hex digits.
bool IsPlayerId(std::string_view text);

}  // namespace ovl
