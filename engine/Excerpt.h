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

// The whole text with only its control bytes (below 0x20, and 0x7F) shown as \xNN: for a line
// that may already hold quoted excerpts, and letters beyond ASCII, which stay as they are.
std::string PrintableLine(std::string_view text);

// The excerpt in single quotes: 'like this'.
inline std::string QuotedExcerpt(std::string_view text, std::size_t maxBytes = EXCERPT_BYTES) {
  std::string quoted(1, '\'');
  quoted += Excerpt(text, maxBytes);
  quoted += '\'';
  return quoted;
}

// A path as a message names it: quoted the same way, and cut only past the longest path the
// system takes, so a name with a newline or an escape sequence in it stays on its one line.
inline constexpr std::size_t PATH_EXCERPT_BYTES = 4096;
inline std::string PrintablePath(std::string_view path) { return Excerpt(path, PATH_EXCERPT_BYTES); }

}  // namespace ovl
