/*
 * Turns command-line text into checked numbers. Text is first read whole or not at all into an
 * optional, then the public parsers test the range and build a message quoting the input. The
 * validators wrap those same parsers for CLI11, so both accept the same values. A validator drops
 * the number it parsed and leaves the text unchanged.
 */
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
  // Digits alone can still be too large: 18446744073709551616 is one past the 64-bit maximum, so
  // from_chars reports it out of range and it is refused, not wrapped.
  if (code != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A finite decimal number, the whole text.
std::optional<double> ParseNumber(std::string_view text) {
  double value = 0.0;
  const auto [end, code] = FromChars(text.data(), text.data() + text.size(), value);
  // The end check refuses a number with a tail, such as "0.5s". A NaN has to stop here, because
  // both range comparisons in ParseFixedDt are false for it and would let it through.
  if (code != std::errc() || end != text.data() + text.size() || text.empty() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

std::string Got(std::string_view text) { return ", got '" + Excerpt(text) + "'"; }

// CLI11 wants the reason, or nothing for a good value.
template <typename Parse>
CLI::Validator ValidatorOf(Parse parse) {
  return CLI::Validator(
      [parse](std::string& text) -> std::string {
        const auto parsed = parse(text);
        return parsed ? std::string() : parsed.Error();
      },
      "");
}

}  // namespace

Result<std::uint64_t> ParseSeed(std::string_view text) {
  if (const auto value = ParseDigits(text)) return *value;
  return Fail("wants a whole number from 0 to " + std::to_string(UINT64_MAX) + Got(text));
}

Result<double> ParseFixedDt(std::string_view text) {
  const std::optional<double> value = ParseNumber(text);
  // Both limits are accepted. The message spells them out, so it changes together with the
  // constants.
  if (!value || *value < MIN_FIXED_DT || *value > MAX_FIXED_DT) return Fail("wants seconds between 0.001 and 1" + Got(text));
  return *value;
}

Result<double> ParseMonkeyRate(std::string_view text) {
  const std::optional<double> value = ParseNumber(text);
  if (!value || *value <= 0.0 || *value > MAX_MONKEY_RATE)
    return Fail("wants events a second, more than 0 and up to 100" + Got(text));
  return *value;
}

Result<std::uint64_t> ParseFrames(std::string_view text) {
  const std::optional<std::uint64_t> value = ParseDigits(text);
  if (!value || *value < 1 || *value > MAX_FRAMES)
    return Fail("wants a whole number of frames from 1 to " + std::to_string(MAX_FRAMES) + Got(text));
  return *value;
}

CLI::Validator SeedValue() { return ValidatorOf(ParseSeed); }
CLI::Validator FixedDtValue() { return ValidatorOf(ParseFixedDt); }
CLI::Validator FramesValue() { return ValidatorOf(ParseFrames); }
CLI::Validator MonkeyRateValue() { return ValidatorOf(ParseMonkeyRate); }

CLI::Validator NonEmptyPath(std::string what) {
  // The closure owns its copy of the text, since the validator outlives this call.
  return CLI::Validator(
      [what = std::move(what)](std::string& text) -> std::string {
        if (!text.empty()) return {};
        return "wants " + what + ", got an empty path";
      },
      "");
}

}  // namespace ovl
