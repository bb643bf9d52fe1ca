// The log's one line format on stderr: the level, the message, and the object it concerns.

#include <gtest/gtest.h>

#include <string>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"

namespace ovl::test {
namespace {

std::string Printed(LogLevel level, std::string_view message, const GameObject* context) {
  const Log::Sink previous = Log::SetSink(nullptr);
  ::testing::internal::CaptureStderr();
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

// A path or a name from outside may hold anything: on the terminal it stays one line, and no
// escape sequence reaches it.
TEST(LogTest, ControlBytesInAMessageArePrintedAsEscapes) {
  Engine engine;
  const GameObject& odd = engine.scene.CreateObject("a\nb");
  EXPECT_EQ(Printed(LogLevel::Error, "cannot read /tmp/x\x1b[31m\nred\r\x7f", &odd),
            "[error] cannot read /tmp/x\\x1b[31m\\x0ared\\x0d\\x7f (object 'a\\x0ab')\n");
  // Text already quoted, and letters beyond ASCII, come out as they are.
  EXPECT_EQ(Printed(LogLevel::Warning, "kept as '\\x00' in caf\xc3\xa9", nullptr),
            "[warning] kept as '\\x00' in caf\xc3\xa9\n");
}

}  // namespace
}  // namespace ovl::test
