#include "platform/FileAnalytics.h"

#include <nlohmann/json.hpp>

#include "engine/Application.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "platform/LocalTime.h"

namespace ovl {

void FileAnalytics::LogEvent(std::string_view name, const AnalyticsParams& params) {
  // Another copy holds the data folder and its log (said once at start): the event is dropped.
  if (Application::KeepsDataInMemory()) return;
  nlohmann::ordered_json line;
  line["name"] = name;
  nlohmann::ordered_json p = nlohmann::ordered_json::object();
  for (const auto& [key, value] : params) p[key] = value;
  line["params"] = p;
  line["time"] = UtcTimestamp();
  // One whole line per write, so a crash can cut off at most the last event.
  const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  const Status appended = AppendToFile(file, text);
  if (appended) return;
  if (!failureLogged) Log::Warning("analytics: " + appended.Error() + "; events are dropped");
  failureLogged = true;
}

}  // namespace ovl
