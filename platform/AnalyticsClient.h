#pragma once
// The analytics client: named events, some with named text parameters. Delivery is the
// client's business; the game never hears of a failure.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ovl {

using AnalyticsParams = std::vector<std::pair<std::string, std::string>>;  // in the order given

class AnalyticsClient {
 public:
  virtual ~AnalyticsClient() = default;
  virtual void LogEvent(std::string_view name) = 0;
  virtual void LogEvent(std::string_view name, const AnalyticsParams& params) = 0;
};

}  // namespace ovl
