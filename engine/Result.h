#pragma once
// Result: the one way a function that meets the world outside (files, settings, the save, images,
// scripts, the command line, helpers it starts) says that it failed. It holds either the value
// or the reason, one phrase saying what went wrong ("'info.dat': Permission denied"). A function
// that returns one never logs: its caller decides what the player or the tool sees, and says it
// once.
//
//   Result<Settings> Read(const std::filesystem::path& file) {
//     if (...) return Fail("'" + file.string() + "' is not a file");
//     return settings;
//   }
//   if (const auto read = Read(file)) Use(*read); else Log::Error("settings: " + read.Error());
//
// Status is a Result with nothing to hand back. A caller that must tell failures apart (a file
// that is missing from one that cannot be read) uses an error type of its own in place of the
// phrase: Result<Bytes, ReadFailure>. A Result is [[nodiscard]]: a failure is never dropped
// unseen.

#include <cassert>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace ovl {

// The reason of a failure on its way into a Result: `return Fail("why");`
template <class E>
struct Failure {
  E error;
};

template <class E>
Failure<std::decay_t<E>> Fail(E&& error) {
  return {std::forward<E>(error)};
}
inline Failure<std::string> Fail(const char* error) { return {std::string(error)}; }

template <class T, class E = std::string>
class [[nodiscard]] Result {
 public:
  // Both implicit, so a function returns its value or Fail(...) as it is.
  Result(T value) : state(std::in_place_index<0>, std::move(value)) {}
  template <class F, class = std::enable_if_t<std::is_constructible_v<E, F&&>>>
  Result(Failure<F> failure) : state(std::in_place_index<1>, E(std::move(failure.error))) {}

  bool Ok() const { return state.index() == 0; }
  explicit operator bool() const { return Ok(); }

  // Only when Ok().
  T& operator*() & { return Get(); }
  const T& operator*() const& { return Get(); }
  T&& operator*() && { return std::move(Get()); }
  T* operator->() { return &Get(); }
  const T* operator->() const { return &Get(); }
  T ValueOr(const T& fallback) const& { return Ok() ? Get() : fallback; }
  T ValueOr(T fallback) && { return Ok() ? std::move(Get()) : std::move(fallback); }

  // The reason; an empty one when Ok(), so a test may print it either way.
  const E& Error() const {
    static const E none{};
    return Ok() ? none : std::get<1>(state);
  }

 private:
  T& Get() {
    assert(Ok());
    return std::get<0>(state);
  }
  const T& Get() const {
    assert(Ok());
    return std::get<0>(state);
  }

  std::variant<T, E> state;
};

// Nothing to hand back: success, or the reason.
template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  template <class F, class = std::enable_if_t<std::is_constructible_v<E, F&&>>>
  Result(Failure<F> failure) : failed(true), error(std::move(failure.error)) {}

  bool Ok() const { return !failed; }
  explicit operator bool() const { return Ok(); }
  // The reason; an empty one when Ok().
  const E& Error() const { return error; }

 private:
  bool failed = false;
  E error{};
};

using Status = Result<void>;

}  // namespace ovl
