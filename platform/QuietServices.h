#pragma once
// Outside services for a run that must leave no trace (re-simulating a replay, the score
// service): nobody is signed in, a sign-in or a score fails quietly in the next frame, analytics
// go nowhere, and the system opens nothing. Nothing is written anywhere.

#include <functional>
#include <vector>

#include "platform/Platform.h"

namespace ovl {

class QuietGameServices : public GameServicesClient {
 public:
  void Initialize(const GameServicesConfiguration&) override {}
  void SetDebugLogging(bool) override {}
  void Activate() override {}
  bool IsSignedIn() const override { return false; }
  void SignIn(Completion completion) override { Later(std::move(completion)); }
  void SubmitScore(std::string_view, std::int64_t, Completion completion) override { Later(std::move(completion)); }
  void ShowLeaderboardUI(std::string_view) override {}
  void ShowAchievementsUI() override {}
  void Pump() override;

 private:
  void Later(Completion completion) {
    if (completion) failing.push_back(std::move(completion));
  }
  std::vector<Completion> failing;
};

class QuietAnalytics : public AnalyticsClient {
 public:
  void LogEvent(std::string_view) override {}
  void LogEvent(std::string_view, const AnalyticsParams&) override {}
};

// All three.
PlatformServices QuietServices();

}  // namespace ovl
