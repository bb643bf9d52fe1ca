#include "engine/Log.h"

#include <iostream>
#include <string>
#include <utility>

#include "engine/Excerpt.h"
#include "engine/GameObject.h"

namespace ovl {

namespace {

Log::Sink& CurrentSink() {
  static Log::Sink sink;
  return sink;
}

bool& QuietFlag() {
  static bool quiet = false;
  return quiet;
}

std::string_view Prefix(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "[info] ";
    case LogLevel::Warning: return "[warning] ";
    case LogLevel::Error: return "[error] ";
  }
  return "[error] ";
}

}  // namespace

void Log::Info(std::string_view message, const GameObject* context) { Write(LogLevel::Info, message, context); }

void Log::Warning(std::string_view message, const GameObject* context) {
  Write(LogLevel::Warning, message, context);
}

void Log::Error(std::string_view message, const GameObject* context) { Write(LogLevel::Error, message, context); }

Log::Sink Log::SetSink(Sink sink) { return std::exchange(CurrentSink(), std::move(sink)); }

void Log::SetQuiet(bool quiet) { QuietFlag() = quiet; }

void Log::Write(LogLevel level, std::string_view message, const GameObject* context) {
  if (level == LogLevel::Info && QuietFlag()) return;
  if (const Sink& sink = CurrentSink()) {
    sink(level, message, context);
    return;
  }
  // One format for every line: "[level] message", and the object it concerns when there is one.
  // A message may carry a path or a name from outside: a newline or an escape sequence in it
  // is shown, not sent, so a line stays one line and the terminal stays as it was.
  std::string line(Prefix(level));
  line += PrintableLine(message);
  if (context != nullptr) {
    line += " (object '";
    line += PrintableLine(context->Name());
    line += "')";
  }
  line += '\n';
  std::cerr << line;
}

}  // namespace ovl
