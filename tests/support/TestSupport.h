#pragma once
// Small helpers the tests share: a temporary folder, whole-file text, and colour comparison.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "engine/Color.h"
#include "engine/Result.h"

namespace ovl::test {

// The value of a result, or nothing with the reason in error: for checks that read the reason.
template <class T>
std::optional<T> Taken(Result<T> result, std::string& error) {
  if (!result) {
    error = result.Error();
    return std::nullopt;
  }
  return std::move(*result);
}

// The value of a result, or nothing.
template <class T>
std::optional<T> ValueOf(const Result<T>& result) {
  if (!result) return std::nullopt;
  return *result;
}

// Whether it succeeded, with the reason in error when it did not.
inline bool Passed(const Status& status, std::string& error) {
  if (!status) error = status.Error();
  return status.Ok();
}

// A fresh, empty folder under the system's temporary folder, removed again at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return path; }

 private:
  std::filesystem::path path;
};

// A command line run through the shell and waited for: its exit status (-1 when it did not exit)
// and what it printed on the streams the command line sends to the pipe (its standard output;
// add 2>&1 for the errors too).
struct CommandRun {
  int status = -1;
  std::string output;
};
CommandRun RunCommand(const std::string& command);

std::string ReadText(const std::filesystem::path& file);
void WriteText(const std::filesystem::path& file, const std::string& text);

// Every channel within tolerance, with both colours in the message when not.
::testing::AssertionResult SameColor(const Color& actual, const Color& expected, float tolerance = 0.0f);

}  // namespace ovl::test
