#pragma once
// The few places where the standard libraries we build with differ. The browser build's libc++
// keeps C++20 coroutines under std::experimental (clang accepts either spelling), converts
// integers with std::from_chars and std::to_chars but not floating-point numbers, and has no
// std::atomic<std::shared_ptr>; its C library has no renameat2.

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <system_error>
#include <type_traits>

#if __has_include(<coroutine>)
#include <coroutine>
namespace ovl::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace ovl::coro
#else
#include <experimental/coroutine>
namespace ovl::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace ovl::coro
#endif

namespace ovl {

namespace portability {
// A rename that never replaces what is already at `to`: 0, or -1 with errno. The browser
// build's C library has no renameat2; there it says ENOSYS, as an old kernel would, and the
// caller looks before it renames.
inline int RenameNoReplace(const char* from, const char* to) {
#if defined(RENAME_NOREPLACE)
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
#else
  (void)from;
  (void)to;
  errno = ENOSYS;
  return -1;
#endif
}

// strtof (strtod) in the "C" locale reads the same numbers as std::from_chars, plus a few that
// from_chars refuses: leading blanks, a leading '+' and hexadecimal. Those are cut off before
// the read, so it stops where from_chars would. Always compiled, so it is tested where
// from_chars exists.
template <typename Number>
std::from_chars_result NumberFromCharsByStrtod(const char* first, const char* last, Number& value) {
  static_assert(std::is_same_v<Number, float> || std::is_same_v<Number, double>);
  const std::string text(first, last);
  const std::size_t sign = (!text.empty() && text[0] == '-') ? 1 : 0;
  if (text.size() <= sign || text.find_first_of("+- \t\n\r\f\v", sign) == sign) {
    return {first, std::errc::invalid_argument};
  }
  // "0x1p3" reads as 0 followed by "x1p3", as from_chars has it.
  const std::string number = text.substr(0, text.find_first_of("xX"));
  char* end = nullptr;
  errno = 0;
  Number parsed{};
  if constexpr (std::is_same_v<Number, float>) {
    parsed = std::strtof(number.c_str(), &end);
  } else {
    parsed = std::strtod(number.c_str(), &end);
  }
  if (end == number.c_str()) return {first, std::errc::invalid_argument};
  const char* stop = first + (end - number.c_str());
  if (errno == ERANGE) return {stop, std::errc::result_out_of_range};
  value = parsed;
  return {stop, std::errc()};
}

inline std::from_chars_result FloatFromCharsByStrtof(const char* first, const char* last, float& value) {
  return NumberFromCharsByStrtod(first, last, value);
}
inline std::from_chars_result DoubleFromCharsByStrtod(const char* first, const char* last, double& value) {
  return NumberFromCharsByStrtod(first, last, value);
}

// std::to_chars(first, last, value, std::chars_format::fixed) through snprintf: a whole number
// exactly, any other the fewest significant digits that read back as the same float (what
// to_chars picks), written out in fixed notation. Always compiled, so it is tested where to_chars exists.
inline std::to_chars_result FloatToCharsFixedByPrintf(char* first, char* last, float value) {
  std::string out;
  if (std::signbit(value)) out.push_back('-');
  if (std::isnan(value)) {
    out += "nan";
  } else if (std::isinf(value)) {
    out += "inf";
  } else if (std::fabs(value) == std::floor(std::fabs(value))) {
    // A whole number is written with all its digits, exactly (every float from 2^23 up is one).
    char whole[64];
    std::snprintf(whole, sizeof whole, "%.0f", static_cast<double>(std::fabs(value)));
    out += whole;
  } else {
    // d.ddde±x with the shortest mantissa that comes back as the same float.
    char scientific[32];
    for (int precision = 0; precision <= 9; ++precision) {
      std::snprintf(scientific, sizeof scientific, "%.*e", precision, static_cast<double>(std::fabs(value)));
      if (std::strtof(scientific, nullptr) == std::fabs(value)) break;
    }
    const std::string text = scientific;
    const std::size_t e = text.find('e');
    std::string digits = text.substr(0, e);
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    const int exponent = std::atoi(text.c_str() + e + 1);
    if (exponent < 0) {
      out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else {
      const auto whole = static_cast<std::size_t>(exponent) + 1;
      if (digits.size() <= whole) {
        out += digits + std::string(whole - digits.size(), '0');
      } else {
        out += digits.substr(0, whole) + "." + digits.substr(whole);
      }
    }
  }
  if (out.size() > static_cast<std::size_t>(last - first)) return {last, std::errc::value_too_large};
  std::copy(out.begin(), out.end(), first);
  return {first + out.size(), std::errc()};
}
}  // namespace portability

// The browser build's libc++ reads and writes integers with std::from_chars and std::to_chars,
// but not floating-point numbers.
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 170000
#define OVALITH_NO_FLOAT_CHARCONV 1
#endif

// std::from_chars for a float or a double, in its plain (general) format.
inline std::from_chars_result FromChars(const char* first, const char* last, float& value) {
#if defined(OVALITH_NO_FLOAT_CHARCONV)
  return portability::FloatFromCharsByStrtof(first, last, value);
#else
  return std::from_chars(first, last, value);
#endif
}
inline std::from_chars_result FromChars(const char* first, const char* last, double& value) {
#if defined(OVALITH_NO_FLOAT_CHARCONV)
  return portability::DoubleFromCharsByStrtod(first, last, value);
#else
  return std::from_chars(first, last, value);
#endif
}

// std::to_chars for a float in fixed notation, as short as reads back the same.
inline std::to_chars_result ToCharsFixed(char* first, char* last, float value) {
#if defined(OVALITH_NO_FLOAT_CHARCONV)
  return portability::FloatToCharsFixedByPrintf(first, last, value);
#else
  return std::to_chars(first, last, value, std::chars_format::fixed);
#endif
}

// std::atomic<std::shared_ptr<T>>, or the same made of the older atomic_* functions where the
// library has no such specialisation (the browser build's libc++).
#if defined(__cpp_lib_atomic_shared_ptr)
template <typename T>
using AtomicSharedPtr = std::atomic<std::shared_ptr<T>>;
#else
template <typename T>
class AtomicSharedPtr {
 public:
  std::shared_ptr<T> load() const { return std::atomic_load(&value); }
  bool compare_exchange_weak(std::shared_ptr<T>& expected, std::shared_ptr<T> desired) {
    return std::atomic_compare_exchange_weak(&value, &expected, std::move(desired));
  }

 private:
  std::shared_ptr<T> value;
};
#endif

}  // namespace ovl
