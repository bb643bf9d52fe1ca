#pragma once
// A stand-in for the online client's side of the board: it holds a view the test writes,
// records what the screen's controls asked, and redraws the screen as the client does when a
// tab is chosen or a name sent.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/OnlineBoard.h"

namespace ovl::test {

class FakeOnlineBoard : public OnlineBoardActions {
 public:
  OnlineBoardView view;
  OnlineBoardScreen* screen = nullptr;
  BoardSpan tab = BoardSpan::Day;
  std::vector<BoardSpan> selected;
  std::vector<std::string> names;
  std::vector<std::pair<OnlineRow, BoardSpan>> watched;
  std::optional<RoundPlace> place;

  void SelectSpan(BoardSpan span) override {
    selected.push_back(span);
    tab = span;
    Redraw();
  }
  void SetName(std::string name) override {
    names.push_back(std::move(name));
    view.namePending = true;
    Redraw();
  }
  void WatchRow(const OnlineRow& row, BoardSpan span) override { watched.emplace_back(row, span); }
  const OnlineBoardView& View() const override { return view; }
  std::optional<RoundPlace> LastRoundPlace() const override { return place; }

  void Redraw() {
    if (screen != nullptr && screen->IsShowing()) screen->ShowOnline(view, tab);
  }

  // A row of the board: player ids are 32 hex digits.
  static OnlineRow Row(std::int64_t rank, std::string name, std::int64_t score, char id = 'a') {
    OnlineRow r;
    r.rank = rank;
    r.player = std::string(28, id) + std::to_string(1000 + rank % 9000).substr(0, 4);
    r.name = std::move(name);
    r.score = score;
    r.date = "2026-12-24T08:31:09Z";
    return r;
  }
  // The top `count` rows: rank i scores 100 - i, named "P<rank>" unless `unnamedFrom` <= i.
  static std::vector<OnlineRow> Top(int count, char id = 'a', int unnamedFrom = 1000) {
    std::vector<OnlineRow> rows;
    for (int i = 1; i <= count; ++i) {
      // Piece by piece: g++ 12 warns falsely about "P" + a temporary string.
      std::string name;
      if (i < unnamedFrom) {
        name = "P";
        name += std::to_string(i);
      }
      rows.push_back(Row(i, std::move(name), 100 - i, id));
    }
    return rows;
  }
};

}  // namespace ovl::test
