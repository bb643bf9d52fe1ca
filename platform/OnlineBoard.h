#pragma once
// The online board as the game shows it: what the online game-services client knows of the
// three spans (today, this week, all time), and the two sides that meet over it: the screen
// that draws it (the leaderboard overlay) and the client that fills it and acts on the
// screen's controls. Everything here is touched on the main thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovl {

// The service's spans, in the order of the overlay's tabs: "Today", "This week", "All time".
enum class BoardSpan { Day = 0, Week = 1, All = 2 };
inline constexpr std::size_t BOARD_SPANS = 3;
// "day", "week", "all": the service's names of the spans.
std::string_view SpanName(BoardSpan span);

struct OnlineRow {
  std::int64_t rank = 0;  // 1 for the best
  std::string player;     // the service's id of the player, 32 hex digits
  std::string name;       // empty until that player has named itself
  std::int64_t score = 0;
  std::string date;       // UTC, "2026-12-24T08:31:09Z": when the score was first reached
};

struct OnlineSpanView {
  std::string period;             // "2026-12-24", "2026-W52", "all"
  std::vector<OnlineRow> top;     // the best ten, best first
  std::vector<OnlineRow> around;  // the rows around the player when the player is not in the top ten
  std::optional<std::int64_t> ownRank;  // the player's rank and best in this span, once known
  std::optional<std::int64_t> ownBest;
};

enum class BoardState {
  Loading,  // asked, no answer yet (the cached view, if any, is shown meanwhile)
  Ready,    // the service answered
  Offline,  // the service cannot be reached (the cached view, if any, and the local best are shown)
};

struct OnlineBoardView {
  BoardState state = BoardState::Loading;
  bool cached = false;  // the spans are the last view kept from an earlier answer
  std::array<OnlineSpanView, BOARD_SPANS> spans;
  std::string player;    // this player's id, empty before the first sign-in
  std::string name;      // this player's display name, empty until named
  std::int64_t localBest = 0;  // the best score of this machine, shown when offline
  // The last name change asked for: refused by our own check or by the service (one line for
  // the player), or empty.
  std::string nameRefusal;
  bool namePending = false;  // a name change is on its way
};

// Where the last round reported ended up, once the service has answered: "#12 today".
struct RoundPlace {
  BoardSpan span = BoardSpan::Day;
  std::int64_t rank = 0;
};

// The screen that draws the online board (the leaderboard overlay).
class OnlineBoardScreen {
 public:
  virtual ~OnlineBoardScreen() = default;
  // Opens the board on `tab`, or redraws it when it is open already (a new answer arrived).
  virtual void ShowOnline(const OnlineBoardView& view, BoardSpan tab) = 0;
  virtual bool IsShowing() const = 0;
  virtual void Hide() = 0;
};

// What the screen's controls ask of the client.
class OnlineBoardActions {
 public:
  virtual ~OnlineBoardActions() = default;
  // A tab was chosen: the screen is redrawn on it, and its rows asked for again.
  virtual void SelectSpan(BoardSpan span) = 0;
  // The player typed a display name: checked here first (a refusal lands in the view's
  // nameRefusal), then sent; the answer redraws the screen.
  virtual void SetName(std::string name) = 0;
  // A row's watch control: that player's best round of `span` is fetched and, once it has
  // arrived, handed to the game to play (a failure is one log line and nothing plays).
  virtual void WatchRow(const OnlineRow& row, BoardSpan span) = 0;
  virtual const OnlineBoardView& View() const = 0;
  // Where the last round reported placed today, once the service has answered for it; none
  // before, when not signed in, or when the service refused or could not be reached.
  virtual std::optional<RoundPlace> LastRoundPlace() const = 0;

  // Set by the game: plays a fetched replay (the watch of the replays, on its own engine).
  std::function<void(std::vector<std::uint8_t> bytes)> playReplay;
};

// The rounds the game has recorded, as the client asks for them when it reports a score (the
// game hands it its replay recorder's); bytes are empty while there is no such round.
class RoundReplays {
 public:
  virtual ~RoundReplays() = default;
  virtual std::vector<std::uint8_t> LastRound() const = 0;  // last.replay
  virtual std::vector<std::uint8_t> BestRound() const = 0;  // best.replay
  // The score a replay claims; none when the bytes are no replay of these rules.
  virtual std::optional<std::int64_t> ClaimOf(const std::vector<std::uint8_t>& bytes) const = 0;
};

// Why a display name would be refused, or none: 1 to 20 characters, letters (ASCII and the
// Latin-1 ones the game's fonts draw), digits, spaces and -_. , not only spaces. The service
// applies the same rule.
std::optional<std::string> NameProblem(std::string_view utf8);

}  // namespace ovl
