/*
 * Brings the services up one after another and passes leaderboard requests on, dropping a request
 * when the singleton it needs is absent.
 */
#include "services/ServicesManager.h"

#include "audio/AudioManager.h"
#include "data/DataManager.h"
#include "engine/Application.h"
#include "services/AnalyticsManager.h"
#include "services/LeaderBoardHandler.h"

namespace ovl {

void ServicesManager::Awake() {
  // Each step completes before the next; the screens come after all of them.
  DataManager& data = DataManager::Instance();
  // Set before Initialize, so the store has its reporter from the start. The callback looks the
  // hub up on each call and captures nothing, which leaves no pointer to dangle once the hub is
  // gone.
  data.SetScoreReporter([](int score) {
    if (ServicesManager* services = ServicesManager::Instance()) services->ReportScore(score);
  });
  data.Initialize();
  Application::SetTargetFrameRate(60);
  AnalyticsManager* analytics = AnalyticsManager::Instance();
  analytics->Init();
  analytics->LogEvent("open");
  AudioManager::Instance()->loadResources();
  LeaderBoardHandler::Instance()->CheckSignIn();
}

void ServicesManager::TryShowLeaderboard() {
  if (LeaderBoardHandler* leaderboard = LeaderBoardHandler::Instance()) leaderboard->TryShowLeaderboard();
}

void ServicesManager::ReportScore(int score) {
  if (LeaderBoardHandler* leaderboard = LeaderBoardHandler::Instance()) leaderboard->ReportScore(score);
}

}  // namespace ovl
