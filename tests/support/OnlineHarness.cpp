/*
 * Runs the online client against a service from a test, with frames counted by hand instead of by
 * a game loop. The constructor captures the log and opens an engine; Start must then make the
 * client before Pump, PumpUntil or SignIn is called. SignIn waits through PumpUntil, which repeats
 * Pump until its condition holds. The free functions prepare replays and a stored account for such
 * tests.
 */
#include "tests/support/OnlineHarness.h"

#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/EngineSetup.h"
#include "engine/Files.h"
#include "replay/Replay.h"

namespace ovl::test {

std::optional<std::int64_t> HeldRounds::ClaimOf(const std::vector<std::uint8_t>& bytes) const {
  const auto decoded = replay::DecodeReplay(bytes);
  if (!decoded.replay) return std::nullopt;
  return decoded.replay->score;
}

// A file that cannot be read gives an empty vector, not a test failure.
std::vector<std::uint8_t> GoldenReplay(const std::string& name) {
  const auto read = ReadFileBytes(std::filesystem::path(OVALITH_GOLDEN_DIR) / name);
  return read ? *read : std::vector<std::uint8_t>{};
}

std::vector<std::uint8_t> WithSeed(const std::vector<std::uint8_t>& bytes, std::uint64_t seed) {
  auto decoded = replay::DecodeReplay(bytes);
  if (!decoded.replay) return {};
  decoded.replay->start.seed = seed;
  return replay::EncodeReplay(*decoded.replay);
}

std::int64_t ClaimedScore(const std::vector<std::uint8_t>& bytes) {
  const auto decoded = replay::DecodeReplay(bytes);
  return decoded.replay ? decoded.replay->score : -1;
}

OnlineHarness::OnlineHarness(const std::string& address, HttpLimits httpLimits, std::filesystem::path dataDir)
    : data(dataDir.empty() ? scratch.Path() / "data" : std::move(dataDir)), url(address), limits(httpLimits) {
  // Set before OpenEngine, so warnings from opening the engine are kept too.
  previous = Log::SetSink([this](LogLevel level, std::string_view message, const GameObject*) {
    if (level != LogLevel::Info) lines.emplace_back(message);
  });
  EngineSetup setup;
  setup.dataDir = data;
  setup.cacheDir = scratch.Path() / "cache";
  setup.assetsDir = OVALITH_TEST_ASSETS_DIR;
  OpenEngine(engine, std::move(setup));
}

OnlineHarness::~OnlineHarness() {
  // The client goes while the sink still points here, so its last warnings reach lines; the sink
  // captures this and must be replaced before the members die.
  client.reset();
  Log::SetSink(previous);
}

void OnlineHarness::Start() {
  client = std::make_unique<OnlineGameServices>(url, data, SignInOutcome::Succeed, MakeHttpTransport(url, limits));
  client->SetDebugLogging(true);
  client->SetRoundReplays(&rounds);
  client->Activate();
}

void OnlineHarness::Pump() {
  engine.time.frameCount += 1;
  client->Pump();
}

bool OnlineHarness::PumpUntil(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // A condition that already holds costs no frame.
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

bool OnlineHarness::SignIn() {
  // -1 is pending, 0 failed, 1 signed in; a timeout leaves -1 and also returns false.
  int outcome = -1;
  client->SignIn([&outcome](bool success) { outcome = success ? 1 : 0; });
  PumpUntil([&] { return outcome >= 0; });
  return outcome == 1;
}

void WriteAccount(const std::filesystem::path& dataDir, const std::string& player, const std::string& token,
                  const std::string& name) {
  const nlohmann::json doc = {{"player", player}, {"token", token}, {"name", name}};
  // WriteText opens a file but makes no folders.
  std::filesystem::create_directories(dataDir);
  WriteText(dataDir / "account.json", doc.dump());
}

}  // namespace ovl::test
