#pragma once
// The few places where the standard libraries we build with differ. The browser build's libc++
// keeps C++20 coroutines under std::experimental (clang accepts either spelling), and it reads
// integers with std::from_chars but not floating-point numbers.

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string>
#include <system_error>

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
// strtof in the "C" locale reads the same numbers as std::from_chars, plus a few that from_chars
// refuses: leading blanks, a leading '+' and hexadecimal. Those are cut off before the read, so
// it stops where from_chars would. Always compiled, so it is tested where from_chars exists.
inline std::from_chars_result FloatFromCharsByStrtof(const char* first, const char* last, float& value) {
  const std::string text(first, last);
  const std::size_t sign = (!text.empty() && text[0] == '-') ? 1 : 0;
  if (text.size() <= sign || text.find_first_of("+- \t\n\r\f\v", sign) == sign) {
    return {first, std::errc::invalid_argument};
  }
  // "0x1p3" reads as 0 followed by "x1p3", as from_chars has it.
  const std::string number = text.substr(0, text.find_first_of("xX"));
  char* end = nullptr;
  errno = 0;
  const float parsed = std::strtof(number.c_str(), &end);
  if (end == number.c_str()) return {first, std::errc::invalid_argument};
  const char* stop = first + (end - number.c_str());
  if (errno == ERANGE) return {stop, std::errc::result_out_of_range};
  value = parsed;
  return {stop, std::errc()};
}
}  // namespace portability

// std::from_chars for a float, in its plain (general) format.
inline std::from_chars_result FromChars(const char* first, const char* last, float& value) {
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 170000
  return portability::FloatFromCharsByStrtof(first, last, value);
#else
  return std::from_chars(first, last, value);
#endif
}

}  // namespace ovl
