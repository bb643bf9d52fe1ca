#pragma once
// Outside text quoted in a message: short, and safe to print. A line of a gigabyte or a stray
// NUL must not flood the terminal or cut the message short.

#include <cstddef>
#include <string>
#include <string_view>

namespace ovl {

inline constexpr std::size_t EXCERPT_BYTES = 60;

// At most maxBytes of text, then "..." when there was more. Bytes outside printable ASCII come
// out as \xNN and a backslash as \\, so what is shown is exactly what was there.
std::string Excerpt(std::string_view text, std::size_t maxBytes = EXCERPT_BYTES);

}  // namespace ovl
