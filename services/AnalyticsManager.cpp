/*
 * Adds each event to a list in memory, which grows for the whole run, then passes it to the
 * platform's analytics client.
 */
#include "services/AnalyticsManager.h"

#include <charconv>

#include "engine/Portability.h"
#include "platform/Platform.h"

namespace ovl {

std::string ScoreText(float score) {
  char buffer[64];
  const auto [end, ec] = ToCharsFixed(buffer, buffer + sizeof buffer, score);
  // A number that does not fit the buffer is reported as 0, so the event still goes out.
  if (ec != std::errc()) return "0";
  return std::string(buffer, end);
}

void AnalyticsManager::LogEvent(std::string_view name) {
  logged.push_back({std::string(name), {}});
  Platform::Analytics().LogEvent(name);
}

void AnalyticsManager::LogScoreEvent(float scoreFloat) {
  AnalyticsParams params{{"score", ScoreText(scoreFloat)}};
  logged.push_back({"level", params});
  Platform::Analytics().LogEvent("level", params);
}

void AnalyticsManager::LogShareEvent(std::string_view name) { LogEvent(name); }

}  // namespace ovl
