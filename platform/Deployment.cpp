#include "platform/Deployment.h"

#include <nlohmann/json.hpp>

#include "engine/JsonFile.h"

namespace ovl {

namespace {

struct State {
  DeploymentSettings settings;
  bool loaded = false;
};
State& Current() {
  static State state;
  return state;
}

struct Field {
  const char* key;
  std::string DeploymentSettings::*member;
};
constexpr Field FIELDS[] = {
    {"packageId", &DeploymentSettings::packageId},
    {"leaderboard_top_players", &DeploymentSettings::leaderboardTopPlayers},
    {"EXIT_STORE_PACKAGE_ID", &DeploymentSettings::exitStorePackageId},
    {"RATE_STORE_PACKAGE_ID", &DeploymentSettings::rateStorePackageId},
    {"facebookPageId", &DeploymentSettings::facebookPageId},
    {"facebookPageUrl", &DeploymentSettings::facebookPageUrl},
};

std::optional<DeploymentSettings> Fail(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
  return std::nullopt;
}

// Identifiers and addresses go into links and commands: printable ASCII only, no blanks.
bool Printable(std::string_view value) {
  for (const char c : value)
    if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F) return false;
  return true;
}

// A package name: parts of letters, digits and '_', each starting with a letter, joined by dots.
bool PackageName(std::string_view value) {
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

bool Take(const nlohmann::json& doc, DeploymentSettings& out, std::string& problem) {
  if (!doc.is_object()) {
    problem = "no JSON object";
    return false;
  }
  for (const Field& f : FIELDS) {
    const auto it = doc.find(f.key);
    const std::string key = std::string("\"") + f.key + "\"";
    if (it == doc.end()) {
      problem = "no " + key;
      return false;
    }
    if (!it->is_string()) {
      problem = key + " is not a string";
      return false;
    }
    std::string value = it->get<std::string>();
    if (value.empty()) {
      problem = key + " is empty";
      return false;
    }
    if (!Printable(value)) {
      problem = key + " holds a blank, a control character or a byte past ASCII";
      return false;
    }
    out.*f.member = std::move(value);
  }
  for (const std::string* id : {&out.packageId, &out.exitStorePackageId, &out.rateStorePackageId}) {
    if (!PackageName(*id)) {
      const char* key = id == &out.packageId ? "packageId"
                        : id == &out.exitStorePackageId ? "EXIT_STORE_PACKAGE_ID"
                                                        : "RATE_STORE_PACKAGE_ID";
      problem = std::string("\"") + key + "\" is not a package name (letters, digits and _ in parts joined by dots)";
      return false;
    }
  }
  // The social page goes into an address: digits only, and a web address that is one.
  for (char c : out.facebookPageId) {
    if (c < '0' || c > '9') {
      problem = "\"facebookPageId\" is not a number";
      return false;
    }
  }
  const std::string_view url = out.facebookPageUrl;
  const std::size_t scheme = url.starts_with("https://") ? 8 : url.starts_with("http://") ? 7 : 0;
  if (scheme == 0 || url.size() == scheme || url[scheme] == '/') {
    problem = "\"facebookPageUrl\" is not an http or https address";
    return false;
  }
  return true;
}

}  // namespace

const DeploymentSettings& Deployment::Get() { return Current().settings; }
bool Deployment::Loaded() { return Current().loaded; }

std::optional<DeploymentSettings> Deployment::Parse(std::string_view text, std::string* error) {
  DeploymentSettings out;
  const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
  const JsonFileRead read = ParseJson(std::span<const std::uint8_t>(data, text.size()),
                                      [&](const nlohmann::json& doc, std::string& problem) { return Take(doc, out, problem); });
  if (read.status != JsonFileStatus::Ok) return Fail(error, read.error);
  return out;
}

std::optional<DeploymentSettings> Deployment::Read(const std::filesystem::path& file, std::string* error) {
  DeploymentSettings out;
  const JsonFileRead read = ReadJsonFile(file, MAX_JSON_FILE_BYTES, [&](const nlohmann::json& doc, std::string& problem) {
    return Take(doc, out, problem);
  });
  switch (read.status) {
    case JsonFileStatus::Ok:
      return out;
    case JsonFileStatus::Damaged:
      return Fail(error, "deployment settings '" + file.string() + "': " + read.error);
    case JsonFileStatus::Missing:
    case JsonFileStatus::Unreadable:
      break;
  }
  return Fail(error, "deployment settings: " + read.error);
}

bool Deployment::Load(const std::filesystem::path& file, std::string* error) {
  auto settings = Read(file, error);
  if (!settings) return false;
  Install(std::move(*settings));
  return true;
}

void Deployment::Install(DeploymentSettings settings) {
  Current().settings = std::move(settings);
  Current().loaded = true;
}

}  // namespace ovl
