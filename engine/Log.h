#pragma once
// Log: the one way the game and the engine report what went wrong (and a little of what went
// right): "[info] ", "[warning] " or "[error] " and the message on stderr, followed by the name of
// the context object when one is given. Tests can capture the lines instead of printing them.

#include <functional>
#include <string>
#include <string_view>

namespace ovl {

class GameObject;

enum class LogLevel { Info, Warning, Error };

class Log {
 public:
  static void Info(std::string_view message, const GameObject* context = nullptr);
  static void Warning(std::string_view message, const GameObject* context = nullptr);
  static void Error(std::string_view message, const GameObject* context = nullptr);

  // Replaces the sink (nullptr restores stderr). Returns the previous one.
  using Sink = std::function<void(LogLevel, std::string_view message, const GameObject* context)>;
  static Sink SetSink(Sink sink);
  // Quiet mode drops info lines (the headless runner keeps its output for results).
  static void SetQuiet(bool quiet);

 private:
  static void Write(LogLevel level, std::string_view message, const GameObject* context);
};

}  // namespace ovl
