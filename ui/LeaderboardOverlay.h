#pragma once
// The leaderboard screen of the local game services: a panel above every other screen with the
// title, the best scores ranked with their dates, and a close control. While it is open it takes
// every press, and the back key closes it.

#include <vector>

#include "engine/Component.h"
#include "engine/ui/Ui.h"
#include "platform/LocalGameServices.h"

namespace ovl {

struct LeaderboardRow {
  GameObject* row = nullptr;
  UiText* rank = nullptr;
  UiText* score = nullptr;
  UiText* date = nullptr;
};

class LeaderboardOverlay : public Behaviour, public LeaderboardScreen {
 public:
  // Filled where the UI is laid out.
  GameObject* panel = nullptr;
  std::vector<LeaderboardRow> rows;
  UiText* emptyText = nullptr;

  void Show(const std::vector<LeaderboardEntry>& ranked) override;
  bool IsShowing() const override { return showing; }
  void Hide() override;
  // The local services must not keep a screen that is gone.
  void OnDestroy() override;

 private:
  bool showing = false;
};

// "2026-12-23T08:31:09Z" -> "23 Dec 2026"; anything else is shown as it is.
std::string ShortDate(const std::string& utc);

}  // namespace ovl
