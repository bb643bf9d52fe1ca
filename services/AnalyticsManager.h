#pragma once
// The game's one way to the analytics client. The game logs "open" once a launch; the score and
// share events are there for controls that want them.

#include <string>
#include <string_view>
#include <vector>

#include "core/Singleton.h"
#include "platform/AnalyticsClient.h"

namespace ovl {

struct LoggedEvent {
  std::string name;
  AnalyticsParams params;
};

class AnalyticsManager : public Singleton<AnalyticsManager> {
 public:
  static std::string_view TypeName() { return "AnalyticsManager"; }

  // The client takes no configuration.
  void Init() {}
  void LogEvent(std::string_view name);
  // "level" with "score" as decimal text; a whole number carries no decimal point (7 -> "7").
  void LogScoreEvent(float scoreFloat);
  void LogShareEvent(std::string_view name);

  // Every event this run has logged, in order.
  const std::vector<LoggedEvent>& Logged() const { return logged; }

 private:
  std::vector<LoggedEvent> logged;
};

// The decimal text of a score, never in exponent form: the shortest that reads back as the
// same float (7 -> "7", 7.5 -> "7.5").
std::string ScoreText(float score);

}  // namespace ovl
