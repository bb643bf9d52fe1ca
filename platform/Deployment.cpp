/*
 * Turns deployment JSON into checked settings and holds the installed copy for the process. Parse
 * and Read both run Take on a fresh local object, so a document that fails halfway leaves no
 * partly filled settings behind. Load passes only a successful Read on to Install, which is the
 * step that changes the shared state behind Get and Loaded.
 */
#include "platform/Deployment.h"

#include <nlohmann/json.hpp>

#include "engine/JsonFile.h"
#include "platform/ScoresUrl.h"

namespace ovl {

namespace {

struct State {
  DeploymentSettings settings;
  bool loaded = false;
};
// A function-local static is built on the first call, so it is ready even for code that runs
// during static initialisation.
State& Current() {
  static State state;
  return state;
}

struct Field {
  const char* key;
  std::string DeploymentSettings::*member;
};
// The required keys, each tied to its member; Take reads them all by the same rules. An optional
// key does not belong here, as an absent one fails the document.
constexpr Field FIELDS[] = {
    {"packageId", &DeploymentSettings::packageId},
    {"leaderboard_top_players", &DeploymentSettings::leaderboardTopPlayers},
    {"EXIT_STORE_PACKAGE_ID", &DeploymentSettings::exitStorePackageId},
    {"RATE_STORE_PACKAGE_ID", &DeploymentSettings::rateStorePackageId},
    {"facebookPageId", &DeploymentSettings::facebookPageId},
    {"facebookPageUrl", &DeploymentSettings::facebookPageUrl},
};

// Identifiers and addresses go into links and commands: printable ASCII only, no blanks.
bool Printable(std::string_view value) {
  // Bytes 0x21 to 0x7E pass. An empty value passes as well, which is why Take tests for that
  // separately.
  for (const char c : value)
    if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F) return false;
  return true;
}

// A package name: parts of letters, digits and '_', each starting with a letter, joined by dots.
bool PackageName(std::string_view value) {
  // True while the next character has to open a part. That refuses "a..b" at the second dot,
  // "com.1x" at the digit, and both "a." and an empty value at the final return. A single part
  // without dots is accepted.
  bool partStart = true;
  for (const char c : value) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (c == '.') {
      if (partStart) return false;
      partStart = true;
    } else if (partStart ? letter : (letter || (c >= '0' && c <= '9') || c == '_')) {
      partStart = false;
    } else {
      return false;
    }
  }
  return !partStart;
}

// Stops at the first failure, so one problem is reported at a time. The required keys are copied
// first, because the later checks on form read them back from out.
Status Take(const nlohmann::json& doc, DeploymentSettings& out) {
  // Without this test an array would be reported as lacking the first key, since find gives end()
  // on anything but an object.
  if (!doc.is_object()) {
    return Fail("no JSON object");
  }
  for (const Field& f : FIELDS) {
    const auto it = doc.find(f.key);
    const std::string key = std::string("\"") + f.key + "\"";
    if (it == doc.end()) {
      return Fail("no " + key);
    }
    // Comes before the get below, which throws on a value of another type.
    if (!it->is_string()) {
      return Fail(key + " is not a string");
    }
    std::string value = it->get<std::string>();
    if (value.empty()) {
      return Fail(key + " is empty");
    }
    if (!Printable(value)) {
      return Fail(key + " holds a blank, a control character or a byte past ASCII");
    }
    out.*f.member = std::move(value);
  }
  // Goes over addresses, not values, so the failing field can be told apart even when two hold the
  // same text.
  for (const std::string* id : {&out.packageId, &out.exitStorePackageId, &out.rateStorePackageId}) {
    if (!PackageName(*id)) {
      const char* key = id == &out.packageId ? "packageId"
                        : id == &out.exitStorePackageId ? "EXIT_STORE_PACKAGE_ID"
                                                        : "RATE_STORE_PACKAGE_ID";
      return Fail(std::string("\"") + key + "\" is not a package name (letters, digits and _ in parts joined by dots)");
    }
  }
  // The social page goes into an address: digits only, and a web address that is one.
  for (char c : out.facebookPageId) {
    if (c < '0' || c > '9') {
      return Fail("\"facebookPageId\" is not a number");
    }
  }
  const std::string_view url = out.facebookPageUrl;
  const std::size_t scheme = url.starts_with("https://") ? 8 : url.starts_with("http://") ? 7 : 0;
  if (scheme == 0 || url.size() == scheme || url[scheme] == '/') {
    return Fail("\"facebookPageUrl\" is not an http or https address");
  }
  // The one optional key: where the online board is.
  if (const auto it = doc.find("scores_url"); it != doc.end()) {
    if (!it->is_string()) return Fail("\"scores_url\" is not a string");
    const std::string value = it->get<std::string>();
    const auto parsed = ParseScoresUrl(value);
    if (!parsed) return Fail("\"scores_url\": " + parsed.Error());
    // The text is stored as written; the parsed form serves only as the check.
    out.scoresUrl = value;
  }
  return {};
}

}  // namespace

// A reference to the one shared object, so a later Install changes what earlier callers see
// through it.
const DeploymentSettings& Deployment::Get() { return Current().settings; }
bool Deployment::Loaded() { return Current().loaded; }

Result<DeploymentSettings> Deployment::Parse(std::string_view text) {
  DeploymentSettings out;
  const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto read = ParseJson(std::span<const std::uint8_t>(data, text.size()),
                              [&](const nlohmann::json& doc) { return Take(doc, out); });
  if (!read) return Fail(read.Error().reason);
  return out;
}

Result<DeploymentSettings> Deployment::Read(const std::filesystem::path& file) {
  DeploymentSettings out;
  const auto read = ReadJsonFile(file, MAX_JSON_FILE_BYTES, [&](const nlohmann::json& doc) { return Take(doc, out); });
  if (read) return out;
  // With no default case, a compiler can warn when a new status is not handled here.
  switch (read.Error().status) {
    case JsonFileStatus::Damaged:
      return Fail("deployment settings '" + file.string() + "': " + read.Error().reason);
    case JsonFileStatus::Missing:
    case JsonFileStatus::Unreadable:
      break;
  }
  return Fail("deployment settings: " + read.Error().reason);
}

Status Deployment::Load(const std::filesystem::path& file) {
  auto settings = Read(file);
  // Returns before Install, so a failed load leaves the settings already in place untouched.
  if (!settings) return Fail(settings.Error());
  Install(std::move(*settings));
  return {};
}

// Checks nothing itself: settings put together by hand are taken as they are and count as loaded.
void Deployment::Install(DeploymentSettings settings) {
  Current().settings = std::move(settings);
  Current().loaded = true;
}

}  // namespace ovl
