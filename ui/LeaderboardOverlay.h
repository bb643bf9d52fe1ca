#pragma once
// The leaderboard screen: a panel above every other screen with a close control. While it is
// open it takes every press, and the back key closes it.
//
// With the local game services it shows the title, the best scores of this device ranked with
// their dates. With the online ones (SetActions) it shows the score service's board instead:
// three tabs (today, this week, all time), the top ten with rank, name and score, each row a
// control that watches that round, the player's own rank and best, and, when the player is not
// in the top ten, the rows around the player below a gap; a spinner while an answer is on its
// way, a short line with this device's best while the service cannot be reached, and the last
// view meanwhile; and a field for the player's display name.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Component.h"
#include "engine/ui/Ui.h"
#include "platform/LocalGameServices.h"
#include "platform/OnlineBoard.h"

namespace ovl {

class UiTextField;

struct LeaderboardRow {
  GameObject* row = nullptr;
  UiText* rank = nullptr;
  UiText* score = nullptr;
  UiText* date = nullptr;
};

// One row of the online board: the row is the control that watches its round.
struct OnlineBoardRow {
  GameObject* row = nullptr;
  UiText* rank = nullptr;
  UiText* name = nullptr;
  UiText* score = nullptr;
  UiImage* watch = nullptr;  // the small play mark at the row's end
};

// What the online board is drawn with; filled where the UI is laid out.
struct OnlineBoardParts {
  GameObject* root = nullptr;  // everything below, shown only online
  std::array<GameObject*, BOARD_SPANS> tabs{};
  std::array<UiImage*, BOARD_SPANS> tabImages{};
  std::array<UiText*, BOARD_SPANS> tabLabels{};
  UiText* own = nullptr;      // "You: #12 · best 41", or the offline line
  UiText* status = nullptr;   // in the rows' place: nothing to show yet
  UiImage* spinner = nullptr;
  std::vector<std::shared_ptr<const Sprite>> spinnerFrames;  // one turn, in steps
  std::vector<OnlineBoardRow> rows;  // the top ten, then the rows around the player
  GameObject* gap = nullptr;         // between the two
  UiTextField* nameField = nullptr;
  GameObject* nameSave = nullptr;
  UiText* nameNote = nullptr;  // the refusal, or that the name is on its way
  Color rowColor = Color::White();
  Color ownColor = Color::White();  // the player's own row
  Color chosenTab = Color::White();
  Color otherTab = Color::White();
  Color chosenLabel = Color::Black();
  Color otherLabel = Color::White();
  // Called once the online board has been laid out anew: the scene redraws the shapes whose
  // proportions follow their sizes (the card, the tabs, the field).
  std::function<void()> laidOut;
};

class LeaderboardOverlay : public Behaviour, public LeaderboardScreen, public OnlineBoardScreen {
 public:
  static constexpr std::size_t TOP_ROWS = 10;
  static constexpr std::size_t AROUND_ROWS = 5;

  // Filled where the UI is laid out.
  GameObject* panel = nullptr;
  std::vector<LeaderboardRow> rows;
  UiText* emptyText = nullptr;
  // The local board's own parts besides its rows: the line under the title and its rule.
  std::vector<GameObject*> localOnly;
  OnlineBoardParts online;

  // The online client's side of the board; null for the local services (the board of this
  // device, as it always was).
  void SetActions(OnlineBoardActions* value);
  OnlineBoardActions* Actions() const { return actions; }

  // The local board.
  void Show(const std::vector<LeaderboardEntry>& ranked) override;
  // The online board, on `tab`.
  void ShowOnline(const OnlineBoardView& view, BoardSpan tab) override;
  bool IsShowing() const override { return showing; }
  void Hide() override;

  // The controls of the online board.
  void ChooseTab(BoardSpan tab);
  void WatchRow(std::size_t index);  // 0..9 the top ten, then the rows around the player
  void SaveName();
  // The back key while the board is open: the name field lets go of the keyboard first, then
  // the board closes. True when the key was spent here.
  bool TakeBack();

  // Where the online board may lie, in the canvas's reference units: the largest card the
  // screen has room for and the smallest a control may be. Lays the online board out on it.
  void SetRoom(glm::vec2 largestCard, float finger);

  // What is on screen, for the state dump.
  BoardSpan Tab() const { return tab; }
  const std::optional<OnlineBoardView>& ShownView() const { return shown; }
  // The rows as shown: the top ten, then the rows around the player (empty when not shown).
  const std::vector<OnlineRow>& ShownTop() const { return shownTop; }
  const std::vector<OnlineRow>& ShownAround() const { return shownAround; }
  bool SpinnerShown() const;
  bool TwoColumns() const { return twoColumns; }
  glm::vec2 CardSize() const { return cardSize; }

  void Update() override;
  // The local services must not keep a screen that is gone, nor the client a game that is.
  void OnDestroy() override;

 private:
  void Redraw();
  void LayOutOnline();

  bool showing = false;
  OnlineBoardActions* actions = nullptr;
  BoardSpan tab = BoardSpan::Day;
  std::optional<OnlineBoardView> shown;
  std::vector<OnlineRow> shownTop;
  std::vector<OnlineRow> shownAround;
  std::string lastViewName;  // the name the field was last given from the view
  glm::vec2 room{920.0f, 1280.0f};
  float finger = 147.0f;
  bool twoColumns = false;
  glm::vec2 cardSize{0.0f};
  float rowNameWidth = 400.0f;  // in the row's own units, for cutting long names
};

// "2026-12-23T08:31:09Z" -> "23 Dec 2026"; anything else is shown as it is.
std::string ShortDate(const std::string& utc);
// How a row names its player: the display name, or "Player 1a2b" (the first four digits of the
// player's id) for one that has not named itself.
std::string DisplayName(const OnlineRow& row);
// "You: #12 · best 41", "You: best 41", or empty while neither is known.
std::string OwnLine(const OnlineSpanView& span);
// The name cut to `characters`, with "…" when it was longer.
std::string CutToFit(const std::string& utf8, std::size_t characters);

}  // namespace ovl
