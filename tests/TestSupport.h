#pragma once
// Small helpers the tests share: a temporary folder, whole-file text, and colour comparison.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/Color.h"

namespace ovl::test {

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

std::string ReadText(const std::filesystem::path& file);
void WriteText(const std::filesystem::path& file, const std::string& text);

// Every channel within tolerance, with both colours in the message when not.
::testing::AssertionResult SameColor(const Color& actual, const Color& expected, float tolerance = 0.0f);

}  // namespace ovl::test
