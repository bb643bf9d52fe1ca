/*
 * Wraps OpenSSL for random tokens, hashing and comparison, and turns bytes into hex or unpadded
 * URL-safe base64. A failure inside OpenSSL's generator or hash throws, while text that does not
 * decode gives nullopt.
 */
#include "server/Crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace ovl::server {

namespace {
std::string Hex(const unsigned char* data, std::size_t size) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string out(size * 2, '0');
  for (std::size_t i = 0; i < size; ++i) {
    out[2 * i] = DIGITS[data[i] >> 4];
    out[2 * i + 1] = DIGITS[data[i] & 15];
  }
  return out;
}
constexpr char B64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
}  // namespace

std::string RandomHex(std::size_t bytes) {
  std::vector<unsigned char> buffer(bytes);
  if (RAND_bytes(buffer.data(), static_cast<int>(buffer.size())) != 1)
    throw std::runtime_error("the random generator gave no bytes");
  return Hex(buffer.data(), buffer.size());
}

std::string Sha256Hex(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 failed");
  return Hex(digest, size);
}

bool ConstantTimeEqual(std::string_view a, std::string_view b) {
  // The lengths must agree first, because CRYPTO_memcmp reads the same number of bytes from both.
  if (a.size() != b.size()) return false;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// Bytes enter at the low end of `bits` and leave six bits at a time; `count` is how many are still
// unwritten. For "M" (0x4D), 010011 gives T, and the remaining 01 is filled up to 010000, which
// gives Q: "TQ".
std::string Base64UrlEncode(std::string_view bytes) {
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (const unsigned char c : bytes) {
    bits = (bits << 8) | c;
    count += 8;
    while (count >= 6) {
      count -= 6;
      out += B64[(bits >> count) & 63];
    }
  }
  if (count > 0) out += B64[(bits << (6 - count)) & 63];
  return out;
}

// The reverse of the encoder, accepting only what it can produce. "TQ" yields 0x4D with four zero
// bits over; "TR" leaves 0001 and "T" leaves six bits, so both are refused, as is '='. Empty text
// decodes to an empty string.
std::optional<std::string> Base64UrlDecode(std::string_view text) {
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (const char c : text) {
    int value = -1;
    if (c >= 'A' && c <= 'Z') value = c - 'A';
    else if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
    else if (c >= '0' && c <= '9') value = c - '0' + 52;
    else if (c == '-') value = 62;
    else if (c == '_') value = 63;
    if (value < 0) return std::nullopt;
    bits = ((bits << 6) | static_cast<unsigned>(value)) & 0xffffff;
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 255);
    }
  }
  // Leftover bits must be padding zeros, or the text was not made by the encoder.
  if (count >= 6 || (bits & ((1u << count) - 1)) != 0) return std::nullopt;
  return out;
}

}  // namespace ovl::server
