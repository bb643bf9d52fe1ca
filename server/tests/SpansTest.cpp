// Spans and sort values: the day and ISO week a round counts in, and how equal scores rank.

#include <gtest/gtest.h>

#include "server/Spans.h"

namespace ovl::server {
namespace {

struct PeriodCase {
  const char* name;
  UnixSeconds at;
  const char* day;
  const char* week;
};

class SpanPeriods : public testing::TestWithParam<PeriodCase> {};

TEST_P(SpanPeriods, DayAndIsoWeek) {
  const PeriodCase& c = GetParam();
  EXPECT_EQ(SpanPeriod(Span::Day, c.at), c.day);
  EXPECT_EQ(SpanPeriod(Span::Week, c.at), c.week);
  EXPECT_EQ(SpanPeriod(Span::All, c.at), "all");
}

// Worked out on a calendar: 2026 starts on a Thursday, so it has 53 ISO weeks and its
// 1 January belongs to week 1; 3 January 2021 (a Sunday) is still in 2020's week 53.
INSTANTIATE_TEST_SUITE_P(Calendar, SpanPeriods,
                         testing::Values(PeriodCase{"ChristmasEve", 1798095900, "2026-12-24", "2026-W52"},
                                         PeriodCase{"NewYearInWeek53", 1798804800, "2027-01-01", "2026-W53"},
                                         PeriodCase{"SundayOfLastWeek", 1609718399, "2021-01-03", "2020-W53"},
                                         PeriodCase{"MondayOfNextYear", 1735516800, "2024-12-30", "2025-W01"},
                                         PeriodCase{"LastSecondOf1999", 946684799, "1999-12-31", "1999-W52"}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(SpanEnds, DayEndsAtMidnightAndWeekOnMonday) {
  EXPECT_EQ(SpanEnd(Span::Day, 1798095900), 1798156800);   // 2026-12-25T00:00Z
  EXPECT_EQ(SpanEnd(Span::Week, 1798095900), 1798416000);  // Monday 2026-12-28
  EXPECT_EQ(SpanEnd(Span::Week, 1798804800), 1799020800);  // Monday 2027-01-04
  EXPECT_FALSE(SpanEnd(Span::All, 1798095900).has_value());
}

TEST(Iso8601, FormatsUtc) {
  EXPECT_EQ(Iso8601(1798095900), "2026-12-24T07:05:00Z");
  EXPECT_EQ(Iso8601(946684799), "1999-12-31T23:59:59Z");
}

TEST(SortValues, ScoreFirstThenEarlierTime) {
  // score 10 reached 5 s after 2026-01-01: 10 * 2^32 + (2^32 - 1 - 5)
  EXPECT_EQ(SortValue(10, SORT_EPOCH + 5), 47244640250ULL);
  EXPECT_GT(SortValue(10, SORT_EPOCH + 5), SortValue(10, SORT_EPOCH + 6)) << "an equal score reached first ranks higher";
  EXPECT_GT(SortValue(11, SORT_EPOCH + 900000), SortValue(10, SORT_EPOCH)) << "a higher score always ranks higher";
  EXPECT_EQ(ScoreOf(SortValue(1234, 1798095900)), 1234);
  EXPECT_EQ(ReachedAt(SortValue(1234, 1798095900)), 1798095900);
  // The largest sort value stays an exact double, which is what a sorted set keeps.
  const std::uint64_t top = SortValue(MAX_SCORE, SORT_EPOCH);
  EXPECT_EQ(static_cast<std::uint64_t>(static_cast<double>(top)), top);
}

}  // namespace
}  // namespace ovl::server
