/*
 * Turns UTC seconds into the day, ISO week or all-time period they fall in, and packs a score and
 * its time into one sortable number. The functions that take a time floor it to whole days since
 * 1970 and hand these to the date helpers, which work in integers and share no state. ScoreOf and
 * ReachedAt undo SortValue, except where it clamped its input.
 */
#include "server/Spans.h"

#include <algorithm>
#include <cstdio>

namespace ovl::server {

namespace {
// Days since 1970-01-01 for a civil date, and back (Howard Hinnant's algorithms).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years start in March here, so a leap day is the last day of its year: 1970-01-01 becomes month
  // 10 of 1969 (March is 0), day 306, and the result is 0.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}
struct Civil {
  std::int64_t year;
  unsigned month, day;
};
Civil CivilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {y + (m <= 2), m, d};
}
// Rounds down where C++ division rounds towards zero: FloorDiv(-1, 86400) is -1, so the last
// second of 1969 falls in the day before 1970-01-01.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
// Monday = 0.
unsigned WeekdayFromDays(std::int64_t days) { return static_cast<unsigned>(((days % 7) + 7 + 3) % 7); }
// The Monday of ISO week 1 of an ISO year: the week with the year's first Thursday.
std::int64_t IsoYearStart(std::int64_t year) {
  // 4 January lies in week 1 of every ISO year; 2026-01-04 is a Sunday, so that year starts on
  // 2025-12-29.
  const std::int64_t jan4 = DaysFromCivil(year, 1, 4);
  return jan4 - WeekdayFromDays(jan4);
}
struct IsoWeek {
  std::int64_t year;
  unsigned week;
  std::int64_t monday;
};
IsoWeek IsoWeekOf(std::int64_t days) {
  // 2027-01-01 is a Friday whose week has its Thursday on 2026-12-31, so the year is 2026; its
  // Monday is 364 days after that year's start, which gives week 53.
  const std::int64_t monday = days - WeekdayFromDays(days);
  // The ISO year is the civil year of the week's Thursday.
  const std::int64_t year = CivilFromDays(monday + 3).year;
  return {year, static_cast<unsigned>((monday - IsoYearStart(year)) / 7 + 1), monday};
}
constexpr std::int64_t DAY = 86400;
}  // namespace

std::optional<Span> ParseSpan(std::string_view text) {
  if (text == "day") return Span::Day;
  if (text == "week") return Span::Week;
  if (text == "all") return Span::All;
  return std::nullopt;
}

const char* SpanName(Span span) {
  switch (span) {
    case Span::Day: return "day";
    case Span::Week: return "week";
    case Span::All: return "all";
  }
  return "all";
}

std::string SpanPeriod(Span span, UnixSeconds at) {
  const std::int64_t days = FloorDiv(at, DAY);
  char text[32];
  if (span == Span::Day) {
    const Civil c = CivilFromDays(days);
    std::snprintf(text, sizeof text, "%04lld-%02u-%02u", static_cast<long long>(c.year), c.month, c.day);
    return text;
  }
  if (span == Span::Week) {
    const IsoWeek w = IsoWeekOf(days);
    std::snprintf(text, sizeof text, "%04lld-W%02u", static_cast<long long>(w.year), w.week);
    return text;
  }
  return "all";
}

std::optional<UnixSeconds> SpanEnd(Span span, UnixSeconds at) {
  const std::int64_t days = FloorDiv(at, DAY);
  if (span == Span::Day) return (days + 1) * DAY;
  if (span == Span::Week) return (IsoWeekOf(days).monday + 7) * DAY;
  return std::nullopt;
}

std::string Iso8601(UnixSeconds at) {
  const std::int64_t days = FloorDiv(at, DAY);
  const std::int64_t second = at - days * DAY;
  const Civil c = CivilFromDays(days);
  char text[40];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02lld:%02lld:%02lldZ", static_cast<long long>(c.year), c.month,
                c.day, static_cast<long long>(second / 3600), static_cast<long long>(second / 60 % 60),
                static_cast<long long>(second % 60));
  return text;
}

std::uint64_t SortValue(std::int64_t score, UnixSeconds reachedAt) {
  const std::int64_t clampedScore = std::clamp<std::int64_t>(score, 0, MAX_SCORE);
  // A time before SORT_EPOCH counts as the epoch, and one beyond 32 bits stays at the last value,
  // so the time can't spill into the score.
  const std::int64_t since = std::clamp<std::int64_t>(reachedAt - SORT_EPOCH, 0, 0xffffffffLL);
  // Score 5 reached 10 seconds after the epoch gives 5 * 2^32 + 4294967285 = 25769803765; one
  // second later gives one less.
  return (static_cast<std::uint64_t>(clampedScore) << 32) | (0xffffffffULL - static_cast<std::uint64_t>(since));
}

std::int64_t ScoreOf(std::uint64_t sortValue) { return static_cast<std::int64_t>(sortValue >> 32); }

UnixSeconds ReachedAt(std::uint64_t sortValue) {
  return SORT_EPOCH + static_cast<UnixSeconds>(0xffffffffULL - (sortValue & 0xffffffffULL));
}

}  // namespace ovl::server
