#include "platform/ScoresUrl.h"

namespace ovl {

namespace {

// A dotted quad of four decimal parts 0..255, without leading zeros; its first part.
bool DottedQuad(std::string_view host, int& first) {
  int parts = 0;
  std::size_t i = 0;
  while (true) {
    std::size_t start = i;
    int value = 0;
    while (i < host.size() && host[i] >= '0' && host[i] <= '9' && i - start < 3) value = value * 10 + (host[i++] - '0');
    const std::size_t digits = i - start;
    if (digits == 0 || value > 255 || (digits > 1 && host[start] == '0')) return false;
    if (parts == 0) first = value;
    ++parts;
    if (i == host.size()) return parts == 4;
    if (host[i] != '.' || parts == 4) return false;
    ++i;
  }
}

bool HostNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

}  // namespace

bool IsLoopbackHost(std::string_view host) {
  if (host == "localhost" || host == "::1") return true;
  int first = 0;
  return DottedQuad(host, first) && first == 127;
}

std::string ScoresUrl::Base() const {
  std::string out = https ? "https://" : "http://";
  // Piece by piece: g++ 12 warns falsely about a chain of string temporaries.
  const bool v6 = host.find(':') != std::string::npos;
  // The parser took the brackets off, and only an IPv6 host can hold a colon. Without brackets its
  // colons would run into the port's.
  if (v6) out += '[';
  out += host;
  if (v6) out += ']';
  if (port != (https ? 443 : 80)) {
    out += ':';
    out += std::to_string(port);
  }
  return out;
}

Result<ScoresUrl> ParseScoresUrl(std::string_view text) {
  if (text.empty()) return Fail("no address");
  if (text.size() > 2048) return Fail("an address of over 2048 bytes");
  for (const char c : text)
    if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7f)
      return Fail("the address holds a blank, a control character or a byte past ASCII");
  ScoresUrl url;
  std::string_view rest;
  if (text.starts_with("https://")) {
    rest = text.substr(8);
  } else if (text.starts_with("http://")) {
    url.https = false;
    url.port = 80;
    rest = text.substr(7);
  } else {
    return Fail("not an https address");
  }
  if (rest.ends_with("/")) rest.remove_suffix(1);
  if (rest.find_first_of("/?#@") != std::string_view::npos)
    return Fail("the address has a path, a query, a fragment or a user; give only https://HOST[:PORT]");
  std::string_view hostPart = rest;
  std::string_view portPart;
  if (rest.starts_with("[")) {
    const std::size_t close = rest.find(']');
    if (close == std::string_view::npos) return Fail("an IPv6 address without its closing ]");
    // In "[::1]:8080" close is 4, so the host is the three characters "::1" and ":8080" is left
    // for the port.
    hostPart = rest.substr(1, close - 1);
    const std::string_view after = rest.substr(close + 1);
    if (!after.empty()) {
      if (!after.starts_with(":")) return Fail("something after the IPv6 address that is no :PORT");
      portPart = after.substr(1);
      if (portPart.empty()) return Fail("an empty port");
    }
    if (hostPart.empty() || hostPart.find_first_not_of("0123456789abcdefABCDEF:.") != std::string_view::npos)
      return Fail("not an IPv6 address between the brackets");
  } else {
    const std::size_t colon = rest.find(':');
    if (colon != std::string_view::npos) {
      hostPart = rest.substr(0, colon);
      portPart = rest.substr(colon + 1);
      if (portPart.empty()) return Fail("an empty port");
    }
    if (hostPart.empty()) return Fail("no host");
    for (const char c : hostPart)
      if (!HostNameCharacter(c)) return Fail("the host has a character no host name has");
    if (hostPart.size() > 253) return Fail("a host name of over 253 characters");
  }
  // Without a port the scheme's default, set above, stays.
  if (!portPart.empty()) {
    int port = 0;
    for (const char c : portPart) {
      // The size test runs before the next digit is added, so port never passes 655359 and a long
      // row of digits cannot overflow the int.
      if (c < '0' || c > '9' || port > 65535) return Fail("the port is not a number from 1 to 65535");
      port = port * 10 + (c - '0');
    }
    if (port < 1 || port > 65535) return Fail("the port is not a number from 1 to 65535");
    url.port = port;
  }
  url.host = std::string(hostPart);
  if (!url.https && !IsLoopbackHost(url.host))
    return Fail("plain http only to this machine (127.0.0.1, [::1], localhost); use https");
  return url;
}

}  // namespace ovl
