#include "platform/Deployment.h"

#include <nlohmann/json.hpp>

#include "engine/Files.h"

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

}  // namespace

const DeploymentSettings& Deployment::Get() { return Current().settings; }
bool Deployment::Loaded() { return Current().loaded; }

std::optional<DeploymentSettings> Deployment::Parse(std::string_view text, std::string* error) {
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded()) return Fail(error, "is not JSON");
  if (!doc.is_object()) return Fail(error, "holds no JSON object");
  DeploymentSettings out;
  for (const Field& f : FIELDS) {
    const auto it = doc.find(f.key);
    if (it == doc.end()) return Fail(error, std::string("has no \"") + f.key + "\"");
    if (!it->is_string()) return Fail(error, std::string("\"") + f.key + "\" is not a string");
    std::string value = it->get<std::string>();
    if (value.empty()) return Fail(error, std::string("\"") + f.key + "\" is empty");
    out.*f.member = std::move(value);
  }
  // The social page goes into an address: digits only, and a web address that is one.
  for (char c : out.facebookPageId) {
    if (c < '0' || c > '9') return Fail(error, "\"facebookPageId\" is not a number");
  }
  if (out.facebookPageUrl.rfind("https://", 0) != 0 && out.facebookPageUrl.rfind("http://", 0) != 0)
    return Fail(error, "\"facebookPageUrl\" is not an http or https address");
  return out;
}

std::optional<DeploymentSettings> Deployment::Read(const std::filesystem::path& file, std::string* error) {
  std::string reason;
  const auto bytes = ReadFileBytes(file, &reason);
  if (!bytes) return Fail(error, "deployment settings: " + reason);
  auto settings = Parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), &reason);
  if (!settings) return Fail(error, "deployment settings '" + file.string() + "' " + reason);
  return settings;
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
