#include "services/LeaderBoardHandler.h"

#include "data/DataManager.h"
#include "data/SettingsKeys.h"
#include "engine/PlayerPrefs.h"
#include "platform/Platform.h"
#include "services/GPGSIds.h"

namespace ovl {

namespace {
GameServicesClient& Client() { return Platform::GameServices(); }
}  // namespace

void LeaderBoardHandler::Awake() {
  leaderboards = {GPGSIds::leaderboard_top_players()};
  Client().Initialize(GameServicesConfiguration{});
  Client().SetDebugLogging(true);
  Client().Activate();
}

bool LeaderBoardHandler::IsLoggedIn() const { return Client().IsSignedIn(); }

void LeaderBoardHandler::CheckSignIn() {
  if (PlayerPrefs::GetInt(settings::WANTS_LEADERBOARDS, 0) == 1 && !IsLoggedIn()) Client().SignIn(nullptr);
}

void LeaderBoardHandler::SignIn() {
  if (!IsLoggedIn()) Client().SignIn(nullptr);
}

void LeaderBoardHandler::Submit(std::int64_t score, std::function<void(bool)> completion) {
  submitted.push_back(score);
  Client().SubmitScore(leaderboards[0], score, std::move(completion));
}

void LeaderBoardHandler::ShowBoard() { Client().ShowLeaderboardUI(leaderboards[0]); }

void LeaderBoardHandler::TryShowLeaderboard() {
  if (IsLoggedIn()) {
    ShowBoard();
    return;
  }
  // The completions come in a later frame; they find the handler again rather than keep it.
  Client().SignIn([](bool success) {
    if (!success) return;  // refused or cancelled: no board, and the wish is not remembered
    LeaderBoardHandler* self = LeaderBoardHandler::Instance();
    if (self == nullptr) return;
    if (PlayerPrefs::GetInt(settings::WANTS_LEADERBOARDS, 0) == 0) {
      PlayerPrefs::SetInt(settings::WANTS_LEADERBOARDS, 1);
      PlayerPrefs::Save();
    }
    // Rounds played while signed out catch up here: the best score goes in before the board opens.
    const int best = DataManager::Instance().TopScore();
    if (best <= 0) {
      self->ShowBoard();
      return;
    }
    self->Submit(best, [](bool) {
      if (LeaderBoardHandler* handler = LeaderBoardHandler::Instance()) handler->ShowBoard();
    });
  });
}

void LeaderBoardHandler::ReportScore(int score) {
  // Signed out, the score is dropped, not kept for later.
  if (!IsLoggedIn()) return;
  Submit(static_cast<std::int64_t>(score), nullptr);
}

void LeaderBoardHandler::ShowAchievments() { Client().ShowAchievementsUI(); }

}  // namespace ovl
