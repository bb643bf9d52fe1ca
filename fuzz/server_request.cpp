// The score service's request readers: whatever a client sends, each reader either accepts it
// in the shape the service relies on, or refuses it with a 4xx and a one-line reason.
// Input: "METHOD\nPATH\nQUERY\nAUTHORIZATION\nBODY..." (the body is also read as a name and as a
// verifier's answer line).

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "server/Requests.h"

using namespace ovl;
using namespace ovl::server;

namespace {
// Cuts the text before the next newline off the front of rest and drops the newline itself. With
// no newline left, the whole of rest is the line and rest becomes empty, so input that ends early
// gives empty later fields: "GET\n/x" yields "GET", "/x", then an empty query, authorization and
// body.
std::string_view TakeLine(std::string_view& rest) {
  const auto newline = rest.find('\n');
  const std::string_view line = rest.substr(0, newline);
  // npos has to be handled apart: npos + 1 wraps to 0, and substr(0) would hand the same text back
  // to the next call.
  rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
  return line;
}

void CheckRefusal(const Refusal& refusal) {
  fuzz::Check(refusal.status >= 400 && refusal.status < 500, "a refusal is a 4xx");
  fuzz::Check(!refusal.reason.empty() && refusal.reason.find('\n') == std::string::npos, "one line of reason");
  const std::string body = ErrorBody(refusal.reason);
  fuzz::Check(body.find('\n') == std::string::npos, "the error body is one line");
  // With exceptions turned off, a malformed body comes back as a discarded value, so it fails this
  // check instead of throwing.
  fuzz::Check(!nlohmann::json::parse(body, nullptr, false).is_discarded(), "the error body is JSON");
}

// Lowercase digits only. An empty string passes, so a caller that needs a length must test it too,
// as the player id check does with 32.
bool Hex(std::string_view s) {
  for (const char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const std::string_view method = TakeLine(rest);
  const std::string_view path = TakeLine(rest);
  const std::string_view query = TakeLine(rest);
  const std::string_view authorization = TakeLine(rest);
  const std::string_view body = rest;

  const auto route = ParseRoute(method, path);
  if (const auto* r = std::get_if<Route>(&route)) {
    if (!r->board.empty()) {
      fuzz::Check(IsBoardName(r->board), "a routed board has a board's name");
      fuzz::Check(r->board.find("..") == std::string::npos && r->board.find('/') == std::string::npos &&
                      r->board.find('\0') == std::string::npos,
                  "no path tricks in a board name");
    }
    if (!r->player.empty()) fuzz::Check(r->player.size() == 32 && Hex(r->player), "a routed player is an id");
  } else {
    CheckRefusal(std::get<Refusal>(route));
  }

  // A multimap keeps repeated keys, so "limit=1&limit=2" reaches the reader as two entries.
  std::multimap<std::string, std::string> params;
  std::string_view q = query;
  while (!q.empty()) {
    const auto amp = q.find('&');
    const std::string_view pair = q.substr(0, amp);
    const auto eq = pair.find('=');
    // Splits at the first '=' only: "a=b=c" gives key "a" and value "b=c", and "a" alone gives an
    // empty value. Nothing is percent-decoded here.
    params.emplace(std::string(pair.substr(0, eq)), eq == std::string_view::npos ? "" : std::string(pair.substr(eq + 1)));
    q = amp == std::string_view::npos ? std::string_view() : q.substr(amp + 1);
  }
  const auto list = ParseListQuery(params);
  if (const auto* l = std::get_if<ListQuery>(&list)) {
    fuzz::Check(l->limit >= 1 && l->limit <= MAX_LIMIT, "limit in range");
    fuzz::Check(l->radius >= 0 && l->radius <= MAX_RADIUS, "radius in range");
    fuzz::Check(l->offset >= 0 && l->offset < 1000000000, "offset in range");
  } else {
    CheckRefusal(std::get<Refusal>(list));
  }
  // The raw query line doubles as a cursor. Offsets are compared, not spellings, and a second
  // decode that gives nothing also fails.
  if (const auto offset = DecodeCursor(query)) fuzz::Check(DecodeCursor(EncodeCursor(*offset)) == *offset, "cursors round-trip");

  const auto bearer = ParseBearer(authorization);
  if (const auto* token = std::get_if<std::string>(&bearer)) {
    // The length is tested first, so index 32 is in range; 97 is 32 characters, the dot and 64
    // more.
    fuzz::Check(token->size() == 97 && (*token)[32] == '.', "a token has our shape");
  } else {
    fuzz::Check(std::get<Refusal>(bearer).status == 401, "a bad token is 401");
  }

  const auto name = ParseNameBody(body);
  if (const auto* n = std::get_if<std::string>(&name)) {
    fuzz::Check(!n->empty() && n->size() <= 40, "a name is 1 to 20 characters of at most 2 bytes");
    // Where char is signed, bytes from 0x80 up are negative; without the cast, every non-ASCII
    // letter would fail the test.
    for (const char c : *n) fuzz::Check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f, "no control character");
  } else {
    CheckRefusal(std::get<Refusal>(name));
  }

  if (const auto v = ParseVerification(body)) {
    if (v->valid) fuzz::Check(Hex(v->claimed.digest) && Hex(v->simulated.digest), "digests are hex");
  }
  return 0;
}
