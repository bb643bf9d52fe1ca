/*
 * Formats the system clock's time as UTC text, through gmtime_r so that no shared static buffer is
 * used.
 */
#include "platform/LocalTime.h"

#include <ctime>

namespace ovl {

std::string UtcTimestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char buffer[32];
  const std::size_t n = std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return std::string(buffer, n);
}

}  // namespace ovl
