#include "ui/LeaderboardOverlay.h"

#include <string>

#include "engine/GameObject.h"
#include "platform/Platform.h"

namespace ovl {

std::string ShortDate(const std::string& utc) {
  static constexpr const char* MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const auto digits = [&](std::size_t from, std::size_t count) {
    for (std::size_t i = from; i < from + count; ++i) {
      if (i >= utc.size() || utc[i] < '0' || utc[i] > '9') return false;
    }
    return true;
  };
  if (!digits(0, 4) || utc.size() < 10 || utc[4] != '-' || !digits(5, 2) || utc[7] != '-' || !digits(8, 2)) return utc;
  const int month = std::stoi(utc.substr(5, 2));
  const int day = std::stoi(utc.substr(8, 2));
  if (month < 1 || month > 12) return utc;
  return std::to_string(day) + " " + MONTHS[month - 1] + " " + utc.substr(0, 4);
}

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
  if (panel != nullptr) panel->SetActive(false);
  showing = false;
}

}  // namespace ovl

namespace ovl {

void LeaderboardOverlay::OnDestroy() {
  if (!Platform::Installed()) return;
  if (auto* local = dynamic_cast<LocalGameServices*>(&Platform::GameServices()); local != nullptr && local->Screen() == this)
    local->SetScreen(nullptr);
}

}  // namespace ovl
