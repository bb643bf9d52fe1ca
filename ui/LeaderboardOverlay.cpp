/*
 * Draws the score board in one of two modes. Without actions, Show fills the rows from the
 * device's own entries; once SetActions has supplied them, ShowOnline keeps the latest view in
 * `shown` and Redraw puts it on screen for the chosen tab. Redraw also records which entries it
 * displays, and WatchRow picks from that record. LayOutOnline places the elements in the room
 * given by SetRoom and redraws last, because the width it finds decides how long a name may be.
 * Update only turns the spinner.
 */
#include "ui/LeaderboardOverlay.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/ui/UiTextField.h"
#include "platform/OnlineGameServices.h"
#include "platform/Platform.h"

namespace ovl {

// Turns "2024-03-07T10:00:00Z" into "7 Mar 2024": std::stoi drops the leading zero and whatever
// follows the tenth character is ignored. Text that does not start with a date in this form, or
// whose month is not 1 to 12, comes back unchanged.
std::string ShortDate(const std::string& utc) {
  static constexpr const char* MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const auto digits = [&](std::size_t from, std::size_t count) {
    for (std::size_t i = from; i < from + count; ++i) {
      if (i >= utc.size() || utc[i] < '0' || utc[i] > '9') return false;
    }
    return true;
  };
  // The length is tested before the dashes are indexed, and the digits before std::stoi runs, so
  // short or odd text neither reads past the end nor throws.
  if (!digits(0, 4) || utc.size() < 10 || utc[4] != '-' || !digits(5, 2) || utc[7] != '-' || !digits(8, 2)) return utc;
  const int month = std::stoi(utc.substr(5, 2));
  const int day = std::stoi(utc.substr(8, 2));
  if (month < 1 || month > 12) return utc;
  return std::to_string(day) + " " + MONTHS[month - 1] + " " + utc.substr(0, 4);
}

// A player without a name is shown by the first four characters of the id, or by the whole id when
// it is shorter.
std::string DisplayName(const OnlineRow& row) {
  if (!row.name.empty()) return row.name;
  return "Player " + row.player.substr(0, std::min<std::size_t>(4, row.player.size()));
}

// Empty when there is no best score, even if a rank is known; Redraw hides the line then.
std::string OwnLine(const OnlineSpanView& span) {
  if (span.ownRank && span.ownBest)
    return "You: #" + std::to_string(*span.ownRank) + " \xC2\xB7 best " + std::to_string(*span.ownBest);
  if (span.ownBest) return "You: best " + std::to_string(*span.ownBest);
  return {};
}

// The limit counts characters, not bytes, so a multi-byte letter is not split. One place is kept
// for the ellipsis: a limit of 8 leaves at most 7 characters before it. A limit of 0 means no
// cutting.
std::string CutToFit(const std::string& utf8, std::size_t characters) {
  if (UiTextField::Characters(utf8) <= characters || characters == 0) return utf8;
  std::string cut;
  UiTextField::Append(cut, utf8, characters - 1);
  while (!cut.empty() && cut.back() == ' ') cut.pop_back();  // "Twenty…", not "Twenty …"
  return cut + "\xE2\x80\xA6";
}

// The rank shown is the position in `ranked`, so the entries must arrive best first. Entries
// beyond the laid-out rows are dropped, and rows beyond the entries are hidden.
void LeaderboardOverlay::Show(const std::vector<LeaderboardEntry>& ranked) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const LeaderboardRow& r = rows[i];
    const bool used = i < ranked.size();
    if (r.row != nullptr) r.row->SetActive(used);
    if (!used) continue;
    if (r.rank != nullptr) r.rank->SetText(std::to_string(i + 1));
    if (r.score != nullptr) r.score->SetText(std::to_string(ranked[i].score));
    if (r.date != nullptr) r.date->SetText(ShortDate(ranked[i].date));
  }
  if (emptyText != nullptr) emptyText->Owner().SetActive(ranked.empty());
  if (panel != nullptr) panel->SetActive(true);
  showing = true;
}

void LeaderboardOverlay::Hide() {
  if (online.nameField != nullptr) online.nameField->Blur();
  if (panel != nullptr) panel->SetActive(false);
  showing = false;
}

void LeaderboardOverlay::SetActions(OnlineBoardActions* value) {
  actions = value;
  // Online, the device's own rows, their empty line and the line under the title give way.
  const bool on = actions != nullptr;
  // Going online hides these rows. Otherwise each keeps its state, because only Show knows which
  // ones are in use.
  for (const LeaderboardRow& r : rows)
    if (r.row != nullptr) r.row->SetActive(!on && r.row->ActiveSelf());
  if (emptyText != nullptr && on) emptyText->Owner().SetActive(false);
  for (GameObject* o : localOnly)
    if (o != nullptr) o->SetActive(!on);
  if (online.root != nullptr) online.root->SetActive(on);
  LayOutOnline();
}

void LeaderboardOverlay::ShowOnline(const OnlineBoardView& view, BoardSpan span) {
  tab = span;
  shown = view;
  // The field starts with the player's name, and follows it when the service has taken a new
  // one; what the player is typing (or typed and was refused) stays.
  if (online.nameField != nullptr && !online.nameField->Focused() && (!showing || view.name != lastViewName)) {
    if (view.nameRefusal.empty() || !showing) online.nameField->SetText(view.name);
  }
  // Updated even when the field was left alone, so a name that arrived during typing does not
  // replace the text when the same name comes again while the board is open.
  lastViewName = view.name;
  if (panel != nullptr) panel->SetActive(true);
  showing = true;
  Redraw();
}

void LeaderboardOverlay::ChooseTab(BoardSpan span) {
  if (actions == nullptr) return;
  tab = span;
  // Marked at once, from what is known; the client redraws it when its answer comes.
  shown = actions->View();
  Redraw();
  // Comes last, so that any redraw the request causes follows the one above and is not overwritten
  // by older data.
  actions->SelectSpan(span);
}

// The index counts over online.rows: the top rows first, then those around the player, so TOP_ROWS
// + 2 is the third row around. Looking it up in the lists Redraw filled makes the pick match what
// is on screen; an index with no entry behind it is ignored.
void LeaderboardOverlay::WatchRow(std::size_t index) {
  if (actions == nullptr) return;
  const OnlineRow* row = nullptr;
  if (index < TOP_ROWS) {
    if (index < shownTop.size()) row = &shownTop[index];
  } else if (index - TOP_ROWS < shownAround.size()) {
    row = &shownAround[index - TOP_ROWS];
  }
  if (row == nullptr) return;
  const OnlineRow picked = *row;  // the call may redraw the board
  actions->WatchRow(picked, tab);
}

void LeaderboardOverlay::SaveName() {
  if (actions == nullptr || online.nameField == nullptr) return;
  // Editing ends first, so the name sent is the text the field holds afterwards.
  online.nameField->Blur();
  actions->SetName(online.nameField->Text());
}

// The name field gets the back key first and may use it up; otherwise the board closes. False
// means the board was not open and the key is still free for others.
bool LeaderboardOverlay::TakeBack() {
  if (!showing) return false;
  if (online.nameField != nullptr && online.nameField->TakeBack()) return true;
  Hide();
  return true;
}

bool LeaderboardOverlay::SpinnerShown() const {
  return online.spinner != nullptr && online.spinner->Owner().ActiveInHierarchy();
}

void LeaderboardOverlay::Redraw() {
  // A layout can run before the first view has arrived; there is nothing to draw then.
  if (!shown) return;
  const OnlineBoardView& view = *shown;
  const OnlineSpanView& span = view.spans[static_cast<std::size_t>(tab)];
  // Writes only when the text differs, so the frequent redraws do not set unchanged labels again.
  // Absent labels are skipped.
  const auto set = [](UiText* t, const std::string& text) {
    if (t != nullptr && t->Text() != text) t->SetText(text);
  };

  for (std::size_t i = 0; i < BOARD_SPANS; ++i) {
    const bool chosen = i == static_cast<std::size_t>(tab);
    if (online.tabImages[i] != nullptr) online.tabImages[i]->color = chosen ? online.chosenTab : online.otherTab;
    if (online.tabLabels[i] != nullptr) online.tabLabels[i]->color = chosen ? online.chosenLabel : online.otherLabel;
  }

  // The rows around the player only when the player is not among the ten.
  shownTop.assign(span.top.begin(), span.top.begin() + static_cast<std::ptrdiff_t>(std::min(span.top.size(), TOP_ROWS)));
  // An empty player id means the player is unknown, so it must not match a row whose id is empty
  // too.
  const bool inTop = !view.player.empty() && std::any_of(shownTop.begin(), shownTop.end(), [&](const OnlineRow& r) {
    return r.player == view.player;
  });
  shownAround.clear();
  if (!inTop)
    shownAround.assign(span.around.begin(),
                       span.around.begin() + static_cast<std::ptrdiff_t>(std::min(span.around.size(), AROUND_ROWS)));

  // A character is reckoned at 42 * 0.55 = 23.1 units wide, rounded down: a name column of 300
  // units takes 12 characters. At least 4 are allowed however narrow the column is.
  const std::size_t nameCharacters = static_cast<std::size_t>(std::max(4.0f, rowNameWidth / (42.0f * 0.55f)));
  // The same split as in WatchRow: rows below TOP_ROWS draw from shownTop, the others from
  // shownAround. A row without an entry is hidden and keeps its old texts.
  for (std::size_t i = 0; i < online.rows.size(); ++i) {
    const OnlineBoardRow& r = online.rows[i];
    const OnlineRow* row = nullptr;
    if (i < TOP_ROWS && i < shownTop.size()) row = &shownTop[i];
    if (i >= TOP_ROWS && i - TOP_ROWS < shownAround.size()) row = &shownAround[i - TOP_ROWS];
    if (r.row != nullptr && r.row->ActiveSelf() != (row != nullptr)) r.row->SetActive(row != nullptr);
    if (row == nullptr) continue;
    const bool own = !view.player.empty() && row->player == view.player;
    set(r.rank, std::to_string(row->rank));
    set(r.name, CutToFit(DisplayName(*row), nameCharacters));
    set(r.score, std::to_string(row->score));
    for (UiText* t : {r.rank, r.name, r.score})
      if (t != nullptr) t->color = own ? online.ownColor : online.rowColor;
  }
  if (online.gap != nullptr) online.gap->SetActive(!shownAround.empty());

  // The line under the tabs: where the player stands, or that the service cannot be reached.
  std::string line = OwnLine(span);
  // Offline, the local best replaces the player's line, even when the last view still carries a
  // rank.
  if (view.state == BoardState::Offline)
    line = "Offline \xC2\xB7 your best here: " + std::to_string(view.localBest);
  set(online.own, line);
  if (online.own != nullptr) online.own->Owner().SetActive(!line.empty());

  // The spinner follows the loading state alone, so it also turns above rows that are already
  // there; the status texts below need an empty top list.
  const bool loading = view.state == BoardState::Loading;
  if (online.spinner != nullptr) online.spinner->Owner().SetActive(loading);
  // Nothing in the rows' place yet: say why, unless the spinner says it.
  std::string status;
  if (shownTop.empty() && view.state == BoardState::Ready) status = "No scores yet.";
  if (shownTop.empty() && view.state == BoardState::Offline) status = "The board comes back online.";
  if (shownTop.empty() && view.state == BoardState::Loading) status = "Loading the board\xE2\x80\xA6";
  set(online.status, status);
  if (online.status != nullptr) online.status->Owner().SetActive(!status.empty());

  if (online.nameNote != nullptr) {
    std::string note = view.nameRefusal;
    // A name on its way takes precedence over the refusal of an earlier one.
    if (view.namePending) note = "Sending your name\xE2\x80\xA6";
    set(online.nameNote, note);
    online.nameNote->Owner().SetActive(!note.empty());
  }
}

void LeaderboardOverlay::Update() {
  if (!showing || actions == nullptr) return;
  // One turn a second, in the frames' steps.
  if (online.spinner != nullptr && online.spinner->Owner().ActiveInHierarchy() && !online.spinnerFrames.empty()) {
    const double turn = std::fmod(Time::Now(), 1.0);
    const std::size_t n = online.spinnerFrames.size();
    // With 8 frames, 0.3 of a turn gives 2.4 and so frame 2. The cap keeps the index valid should
    // the product round up to n.
    const std::size_t step = std::min(n - 1, static_cast<std::size_t>(turn * static_cast<double>(n)));
    if (online.spinner->sprite != online.spinnerFrames[step]) online.spinner->sprite = online.spinnerFrames[step];
  }
}

// The sizes are kept even while there are no actions; the layout returns early then, and
// SetActions runs it again with them.
void LeaderboardOverlay::SetRoom(glm::vec2 largestCard, float fingerSize) {
  room = largestCard;
  finger = fingerSize;
  LayOutOnline();
}

namespace {

// The anchor is the middle of the parent's top edge: x counts from the centre line and y
// downwards. The callers pass the centre of the element, not its corner.
void PlaceTop(GameObject* o, float x, float y, float width, float height) {
  if (o == nullptr) return;
  auto* rt = o->GetComponent<RectTransform>();
  if (rt == nullptr) return;
  rt->anchorMin = rt->anchorMax = {0.5f, 0.0f};
  rt->anchoredPosition = {x, y};
  rt->sizeDelta = {width, height};
}

GameObject* OwnerOf(Component* c) { return c != nullptr ? &c->Owner() : nullptr; }

}  // namespace

// The card grows to the room there is. A tall card takes one column: the title, the tabs, the
// player's line, the rows, the name and the close control. A short one puts the rows in a
// column of their own on the right.
void LeaderboardOverlay::LayOutOnline() {
  if (actions == nullptr || online.root == nullptr) return;
  constexpr float PAD = 36.0f;
  constexpr float GAP = 16.0f;
  constexpr float TITLE_HEIGHT = 100.0f;
  constexpr float LINE_HEIGHT = 56.0f;
  constexpr float NOTE_HEIGHT = 44.0f;
  constexpr float ROW_HEIGHT = 70.0f;  // a row's own units; it is scaled to its step
  constexpr float ROW_STEP = 74.0f;
  constexpr float GAP_SLOTS = 0.6f;
  constexpr float MIN_STEP = 40.0f;
  // The rows' height in steps: one for each row, and 0.6 for the gap before the rows around the
  // player.
  const float slots = static_cast<float>(TOP_ROWS + AROUND_ROWS) + GAP_SLOTS;
  const float control = std::max(110.0f, finger);  // tabs, the field, save
  const float close = std::max(130.0f, finger);
  // Heights taken above and below the rows in one column. With the smallest controls, 110 and 130,
  // the head is 350 and the foot 358, so a card 1760 high leaves 1052 for the rows.
  const float head = PAD + TITLE_HEIGHT + GAP + control + GAP + LINE_HEIGHT + GAP;
  const float foot = GAP + control + 6.0f + NOTE_HEIGHT + GAP + close + PAD;

  glm::vec2 card{std::min(920.0f, room.x), std::min(1760.0f, room.y)};
  float step = std::min(ROW_STEP, (card.y - head - foot) / slots);
  // Rows squeezed under 40 units a step move to their own column. A card too low even for head and
  // foot gives a negative step and ends here as well.
  twoColumns = step < MIN_STEP;
  float leftWidth = card.x;  // the column of the header and the foot
  float rowsX = 0.0f;        // the rows' column centre, from the card's centre
  float rowsWidth = card.x - 2.0f * PAD;
  float rowsTop = head;
  if (twoColumns) {
    // The card is measured again with a wider and lower limit, since two columns need width more
    // than height.
    card = {std::min(1700.0f, room.x), std::min(1200.0f, room.y)};
    // The lower bound keeps each of three tabs at least as wide as a control. A card 1600 wide
    // gives a left column of 736, rows 828 wide and rowsX = -800 + 736 + 414 = 350, which leaves
    // PAD free at the right edge.
    leftWidth = std::clamp(card.x * 0.46f, 3.0f * control + 2.0f * GAP + 2.0f * PAD, 800.0f);
    rowsWidth = card.x - leftWidth - PAD;
    rowsX = -card.x * 0.5f + leftWidth + rowsWidth * 0.5f;
    rowsTop = PAD;
    // The rows no longer share their column with the head and foot, so only the padding is taken
    // off.
    step = std::min(ROW_STEP, (card.y - 2.0f * PAD) / slots);
  }
  // In one column leftWidth is the card's width, which makes this 0.
  const float leftX = -card.x * 0.5f + leftWidth * 0.5f;  // the left column's centre
  const float inner = leftWidth - 2.0f * PAD;

  // The card and what it shares with the local board: the title and the close control.
  cardSize = card;
  GameObject* cardObject = online.root->Parent();
  if (cardObject != nullptr) {
    if (auto* rt = cardObject->GetComponent<RectTransform>()) rt->sizeDelta = card;
    // The title and the close control are found by their object names, so renaming them in the
    // layout would leave them unplaced.
    for (GameObject* child : cardObject->Children()) {
      if (child->Name() == "leaderboardTitle") {
        PlaceTop(child, leftX, PAD + TITLE_HEIGHT * 0.5f, inner, TITLE_HEIGHT);
        if (auto* t = child->GetComponent<UiText>()) t->fontSize = std::min(80.0f, inner / 9.0f);
      }
      if (child->Name() == "leaderboardClose")
        PlaceTop(child, leftX, card.y - PAD - close * 0.5f, std::min(inner, std::max(420.0f, finger)), close);
    }
  }
  // Stretched anchors and no extra size make the root exactly as large as the card, so positions
  // inside it count from the card's own edges.
  if (auto* rt = online.root->GetComponent<RectTransform>()) {
    rt->anchorMin = {0.0f, 0.0f};
    rt->anchorMax = {1.0f, 1.0f};
    rt->anchoredPosition = {0.0f, 0.0f};
    rt->sizeDelta = {0.0f, 0.0f};
  }

  // Tabs side by side.
  float y = PAD + TITLE_HEIGHT + GAP + control * 0.5f;
  // Reckoned for three tabs and the two gaps between them: an inner width of 848 gives 272 each.
  // Another number of spans needs this and the left column's lower bound changed together.
  const float tabWidth = (inner - 2.0f * GAP) / 3.0f;
  for (std::size_t i = 0; i < BOARD_SPANS; ++i) {
    PlaceTop(online.tabs[i], leftX - inner * 0.5f + tabWidth * (0.5f + static_cast<float>(i)) + GAP * static_cast<float>(i),
             y, tabWidth, control);
    // "This week" fits its tab.
    if (online.tabLabels[i] != nullptr) online.tabLabels[i]->fontSize = std::min(40.0f, (tabWidth - 24.0f) / 5.6f);
  }
  // y is a centre line, so each move adds half the element just placed, the gap and half the next
  // one.
  y += control * 0.5f + GAP + LINE_HEIGHT * 0.5f;
  // The player's line, the spinner at its end.
  const float spin = LINE_HEIGHT;
  // Narrowed by the spinner and a gap, and moved left by half of that, so its left edge stays on
  // the column's.
  PlaceTop(OwnerOf(online.own), leftX - (spin + GAP) * 0.5f, y, inner - spin - GAP, LINE_HEIGHT);
  PlaceTop(OwnerOf(online.spinner), leftX + inner * 0.5f - spin * 0.5f, y, spin, spin);

  // The name: the field and its save control, the note under them.
  const float footTop = card.y - foot;
  // Measured up from the card's bottom, so the name controls and the close control keep their
  // places whatever height the rows take.
  y = footTop + GAP + control * 0.5f;
  const float saveWidth = std::max(180.0f, finger);
  PlaceTop(OwnerOf(online.nameField), leftX - (saveWidth + GAP) * 0.5f, y, inner - saveWidth - GAP, control);
  PlaceTop(online.nameSave, leftX + inner * 0.5f - saveWidth * 0.5f, y, saveWidth, control);
  y += control * 0.5f + 6.0f + NOTE_HEIGHT * 0.5f;
  PlaceTop(OwnerOf(online.nameNote), leftX, y, inner, NOTE_HEIGHT);

  // The rows, scaled to their step, and the gap before the rows around the player.
  const float k = step / ROW_STEP;
  // The row is scaled by k afterwards, so its own width is divided by k first: at a step of 55.5,
  // k is 0.75 and 840 units of column need a row of 1120.
  const float rowWidth = rowsWidth / k;
  const float half = rowWidth * 0.5f;
  const float watchSize = 56.0f;
  const float scoreWidth = 170.0f;
  // What the rank (100), the watch control (80), the score (170) and a margin of 20 leave over: a
  // row of 1120 has 750 for the name. Redraw cuts names by this width.
  rowNameWidth = std::max(60.0f, rowWidth - 100.0f - (watchSize + 24.0f) - scoreWidth - 20.0f);
  for (std::size_t i = 0; i < online.rows.size(); ++i) {
    const OnlineBoardRow& r = online.rows[i];
    // Rows from TOP_ROWS on move down by the gap, so the first of them sits at slot TOP_ROWS +
    // 0.6.
    const float slot = static_cast<float>(i) + (i >= TOP_ROWS ? GAP_SLOTS : 0.0f);
    PlaceTop(r.row, rowsX, rowsTop + step * (slot + 0.5f), rowWidth, ROW_HEIGHT);
    if (r.row != nullptr) r.row->SetLocalScale({k, k, 1.0f});
    // The parts are placed in the row's own unscaled units, and the row's scale shrinks them with
    // it.
    PlaceTop(OwnerOf(r.rank), -half + 45.0f, ROW_HEIGHT * 0.5f, 90.0f, ROW_HEIGHT);
    PlaceTop(OwnerOf(r.name), -half + 100.0f + rowNameWidth * 0.5f, ROW_HEIGHT * 0.5f, rowNameWidth, ROW_HEIGHT);
    PlaceTop(OwnerOf(r.score), half - watchSize - 24.0f - scoreWidth * 0.5f, ROW_HEIGHT * 0.5f, scoreWidth, ROW_HEIGHT);
    PlaceTop(OwnerOf(r.watch), half - watchSize * 0.5f - 4.0f, ROW_HEIGHT * 0.5f, watchSize, watchSize);
  }
  // The middle of the gap between the two groups of rows.
  PlaceTop(online.gap, rowsX, rowsTop + step * (static_cast<float>(TOP_ROWS) + GAP_SLOTS * 0.5f), rowsWidth, 4.0f);
  PlaceTop(OwnerOf(online.status), rowsX, rowsTop + step * 5.0f, rowsWidth, 2.0f * LINE_HEIGHT);
  if (online.laidOut) online.laidOut();
  Redraw();
}

// The screen is unregistered only while the service still points at this overlay, so destroying an
// old one does not detach another that has taken its place. Whether a platform is installed is
// checked before its services are asked for.
void LeaderboardOverlay::OnDestroy() {
  if (actions != nullptr) actions->playReplay = nullptr;
  if (!Platform::Installed()) return;
  if (auto* local = dynamic_cast<LocalGameServices*>(&Platform::GameServices()); local != nullptr && local->Screen() == this)
    local->SetScreen(nullptr);
  if (auto* online = dynamic_cast<OnlineGameServices*>(&Platform::GameServices()); online != nullptr && online->Screen() == this)
    online->SetScreen(nullptr);
}

}  // namespace ovl
