/*
 * Turns a span into the service's word for it and checks display names. NameProblem walks the text
 * through NextCodePoint, which moves the index past each character it decodes, and stops at the
 * first one that breaks a rule. Because it counts code points, the limit of 20 is one of
 * characters and not of bytes.
 */
#include "platform/OnlineBoard.h"

namespace ovl {

std::string_view SpanName(BoardSpan span) {
  switch (span) {
    case BoardSpan::Day:
      return "day";
    case BoardSpan::Week:
      return "week";
    case BoardSpan::All:
      break;
  }
  return "all";
}

namespace {

// Decodes one UTF-8 code point at `i`; none for a malformed or overlong sequence.
std::optional<char32_t> NextCodePoint(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return static_cast<char32_t>(text[i++]);
  int extra = 0;
  char32_t cp = 0;
  if ((lead & 0xe0) == 0xc0) {
    extra = 1;
    cp = lead & 0x1f;
  } else if ((lead & 0xf0) == 0xe0) {
    extra = 2;
    cp = lead & 0x0f;
  } else if ((lead & 0xf8) == 0xf0) {
    extra = 3;
    cp = lead & 0x07;
  } else {
    return std::nullopt;
  }
  // The last byte needed is at i + extra: a two-byte lead at index 4 of a five-byte text needs
  // index 5, so it is refused before anything past the end is read.
  if (i + extra >= text.size()) return std::nullopt;
  for (int k = 1; k <= extra; ++k) {
    if ((byte(i + k) & 0xc0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (byte(i + k) & 0x3f);
  }
  // The smallest value each length may carry, by number of extra bytes: C0 80 decodes to 0, below
  // 0x80, and is refused.
  static constexpr char32_t MIN[] = {0, 0x80, 0x800, 0x10000};
  if (cp < MIN[extra] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return std::nullopt;
  i += extra + 1;
  return cp;
}

bool NameCharacter(char32_t c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  if (c == ' ' || c == '-' || c == '_' || c == '.') return true;
  // Latin-1 letters, without the multiplication and division signs.
  return c >= 0xc0 && c <= 0xff && c != 0xd7 && c != 0xf7;
}

}  // namespace

std::optional<std::string> NameProblem(std::string_view utf8) {
  std::size_t count = 0;
  bool onlySpaces = true;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto cp = NextCodePoint(utf8, i);
    if (!cp) return "the name is not valid UTF-8";
    if (*cp < 0x20 || (*cp >= 0x7f && *cp < 0xa0)) return "the name has a control character";
    if (!NameCharacter(*cp)) return "a name has only letters, digits, spaces and - _ .";
    if (*cp != ' ') onlySpaces = false;
    if (++count > 20) return "a name has at most 20 characters";
  }
  if (count == 0) return "the name is empty";
  if (onlySpaces) return "the name is only spaces";
  return std::nullopt;
}

}  // namespace ovl
