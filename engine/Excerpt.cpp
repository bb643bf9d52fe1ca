/*
 * Makes outside text printable byte by byte, writing unprintable bytes as a backslash, an x and
 * two lowercase hex digits.
 */
#include "engine/Excerpt.h"

namespace ovl {

std::string Excerpt(std::string_view text, std::size_t maxBytes) {
  static constexpr char HEX[] = "0123456789abcdef";
  const std::string_view shown = text.substr(0, maxBytes);
  std::string out;
  out.reserve(shown.size() + 3);
  for (const char c : shown) {
    // Plain char may be signed; without the cast a byte such as 0xC3 could give a negative index
    // into HEX.
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\\') {
      out += "\\\\";
    } else if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      out += "\\x";
      out += HEX[byte >> 4];
      out += HEX[byte & 0x0F];
    }
  }
  // The limit counts input bytes, not output: 60 newlines come out as 240 characters.
  if (text.size() > maxBytes) out += "...";
  return out;
}

std::string PrintableLine(std::string_view text) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Backslashes pass through, so an excerpt already escaped is not escaped twice.
    if (byte >= 0x20 && byte != 0x7F) {
      out += c;
    } else {
      out += "\\x";
      out += HEX[byte >> 4];
      out += HEX[byte & 0x0F];
    }
  }
  return out;
}

}  // namespace ovl
