// The log's one line format on stderr: the level, the message, and the object it concerns.

#include <gtest/gtest.h>

#include <string>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"

namespace ovl::test {
namespace {

// Runs one log call with stderr captured and returns the exact text it wrote, so the test can
// compare whole lines, newline included.
std::string Printed(LogLevel level, std::string_view message, const GameObject* context) {
  // The custom sink is cleared so the line reaches stderr, and the previous one goes back before
  // returning.
  const Log::Sink previous = Log::SetSink(nullptr);
  ::testing::internal::CaptureStderr();
  // A level other than these two logs nothing, so the result would be empty.
  if (level == LogLevel::Warning) Log::Warning(message, context);
  if (level == LogLevel::Error) Log::Error(message, context);
  const std::string printed = ::testing::internal::GetCapturedStderr();
  Log::SetSink(previous);
  return printed;
}

TEST(LogTest, EveryLineIsItsLevelItsMessageAndTheObjectItConcerns) {
  Engine engine;
  const GameObject& ring = engine.scene.CreateObject("CIRCLE :: 3");
  EXPECT_EQ(Printed(LogLevel::Warning, "too few elements", &ring), "[warning] too few elements (object 'CIRCLE :: 3')\n");
  EXPECT_EQ(Printed(LogLevel::Error, "settings could not be saved", nullptr), "[error] settings could not be saved\n");
}

}  // namespace
}  // namespace ovl::test
