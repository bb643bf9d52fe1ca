#pragma once
// The three spans of a board and the sort value of its rows.
// A round counts in the UTC day and the ISO week of its arrival, and for all time. Rows sort by
// one number: the score in the high bits, and below it how early the score was reached, so an
// equal score reached first ranks higher and `ZADD GT` keeps the earlier of two equal scores.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ovl::server {

enum class Span { Day, Week, All };
inline constexpr Span ALL_SPANS[] = {Span::Day, Span::Week, Span::All};

std::optional<Span> ParseSpan(std::string_view text);
const char* SpanName(Span span);

// Seconds since 1970 (UTC).
using UnixSeconds = std::int64_t;

// "2026-12-24" for a day, "2026-W52" for an ISO week, "all" for all time.
std::string SpanPeriod(Span span, UnixSeconds at);
// The first second after the span that holds `at` (none for all time).
std::optional<UnixSeconds> SpanEnd(Span span, UnixSeconds at);
// "2026-12-24T07:05:00Z".
std::string Iso8601(UnixSeconds at);

// Sort values: score * 2^32 + (2^32 - 1 - seconds since 2026-01-01). Exact in a double (what
// a sorted set keeps) while the score stays below 2^21.
inline constexpr std::int64_t MAX_SCORE = (std::int64_t{1} << 21) - 1;
inline constexpr UnixSeconds SORT_EPOCH = 1767225600;  // 2026-01-01T00:00:00Z
std::uint64_t SortValue(std::int64_t score, UnixSeconds reachedAt);
std::int64_t ScoreOf(std::uint64_t sortValue);
UnixSeconds ReachedAt(std::uint64_t sortValue);

}  // namespace ovl::server
