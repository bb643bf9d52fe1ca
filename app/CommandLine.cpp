#include "app/CommandLine.h"

#include <charconv>
#include <cmath>
#include <utility>

#include "engine/Excerpt.h"
#include "engine/Portability.h"

namespace ovl {

namespace {

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

std::optional<std::uint64_t> ParseDigits(std::string_view text) {
  if (!AllDigits(text)) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (code != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string Got(const std::string& text) { return ", got '" + Excerpt(text) + "'"; }

}  // namespace

std::optional<std::uint64_t> ParseSeed(std::string_view text) { return ParseDigits(text); }

std::optional<double> ParseFixedDt(std::string_view text) {
  double value = 0.0;
  const auto [end, code] = FromChars(text.data(), text.data() + text.size(), value);
  if (code != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  if (!std::isfinite(value) || value < MIN_FIXED_DT || value > MAX_FIXED_DT) return std::nullopt;
  return value;
}

std::optional<double> ParseMonkeyRate(std::string_view text) {
  double value = 0.0;
  const auto [end, code] = FromChars(text.data(), text.data() + text.size(), value);
  if (code != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  if (!std::isfinite(value) || value <= 0.0 || value > MAX_MONKEY_RATE) return std::nullopt;
  return value;
}

std::optional<std::uint64_t> ParseFrames(std::string_view text) {
  const std::optional<std::uint64_t> value = ParseDigits(text);
  if (!value || *value < 1 || *value > MAX_FRAMES) return std::nullopt;
  return value;
}

CLI::Validator SeedValue() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        if (ParseSeed(text)) return {};
        return "wants a whole number from 0 to " + std::to_string(UINT64_MAX) + Got(text);
      },
      "");
}

CLI::Validator FixedDtValue() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        if (ParseFixedDt(text)) return {};
        return "wants seconds between 0.001 and 1" + Got(text);
      },
      "");
}

CLI::Validator FramesValue() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        if (ParseFrames(text)) return {};
        return "wants a whole number of frames from 1 to " + std::to_string(MAX_FRAMES) + Got(text);
      },
      "");
}

CLI::Validator MonkeyRateValue() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        if (ParseMonkeyRate(text)) return {};
        return "wants events a second, more than 0 and up to 100" + Got(text);
      },
      "");
}

CLI::Validator NonEmptyPath(std::string what) {
  return CLI::Validator(
      [what = std::move(what)](std::string& text) -> std::string {
        if (!text.empty()) return {};
        return "wants " + what + ", got an empty path";
      },
      "");
}

}  // namespace ovl
