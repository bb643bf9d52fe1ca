#pragma once
// Secrets and their hashes: random identifiers and tokens from OpenSSL's generator, SHA-256,
// and a comparison whose time does not depend on where two hashes first differ.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ovl::server {

// `bytes` random bytes from the operating system's generator, as lowercase hex. Throws when the
// generator cannot give them (a secret made from a weak source is worse than none).
std::string RandomHex(std::size_t bytes);
std::string Sha256Hex(std::string_view text);
// Equal length and equal bytes, in time that depends only on the length.
bool ConstantTimeEqual(std::string_view a, std::string_view b);

std::string Base64UrlEncode(std::string_view bytes);
std::optional<std::string> Base64UrlDecode(std::string_view text);

}  // namespace ovl::server
