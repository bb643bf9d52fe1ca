#pragma once
// The analytics client of this machine: each event is appended as one JSON line
// {"name", "params", "time"} to analytics.jsonl in the data folder. A failing write is logged
// once and otherwise ignored, as any analytics failure is.

#include <filesystem>

#include "platform/AnalyticsClient.h"

namespace ovl {

class FileAnalytics : public AnalyticsClient {
 public:
  explicit FileAnalytics(std::filesystem::path file) : file(std::move(file)) {}
  void LogEvent(std::string_view name) override { LogEvent(name, {}); }
  void LogEvent(std::string_view name, const AnalyticsParams& params) override;
  const std::filesystem::path& File() const { return file; }

 private:
  std::filesystem::path file;
  bool failureLogged = false;
};

}  // namespace ovl
