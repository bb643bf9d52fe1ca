#pragma once
// The online client in a test, without the scene: an engine with a data folder, the client on
// a real transport to `url`, its log lines captured, and frames counted by hand so that the
// client's Pump can be run until something has arrived.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "platform/HttpTransport.h"
#include "platform/OnlineGameServices.h"
#include "tests/support/TestSupport.h"

namespace ovl::test {

// Rounds held by the test, their claims read as the game reads them.
class HeldRounds : public RoundReplays {
 public:
  std::vector<std::uint8_t> last;
  std::vector<std::uint8_t> best;
  std::vector<std::uint8_t> LastRound() const override { return last; }
  std::vector<std::uint8_t> BestRound() const override { return best; }
  std::optional<std::int64_t> ClaimOf(const std::vector<std::uint8_t>& bytes) const override;
};

// A replay of the golden set, by file name ("restart.replay"), and the same round with another
// seed (so its bytes differ; it claims the same score).
std::vector<std::uint8_t> GoldenReplay(const std::string& name);
std::vector<std::uint8_t> WithSeed(const std::vector<std::uint8_t>& bytes, std::uint64_t seed);
std::int64_t ClaimedScore(const std::vector<std::uint8_t>& bytes);

class OnlineHarness {
 public:
  // The data folder is made fresh in `dataDir` (or a folder of its own when empty).
  explicit OnlineHarness(const std::string& url, HttpLimits limits = {}, std::filesystem::path dataDir = {});
  ~OnlineHarness();
  OnlineHarness(const OnlineHarness&) = delete;
  OnlineHarness& operator=(const OnlineHarness&) = delete;

  // Makes the client (reading what the data folder holds) and activates it.
  void Start();
  OnlineGameServices& Client() { return *client; }
  const std::filesystem::path& Data() const { return data; }
  Engine& TheEngine() { return engine; }
  // One frame's Pump.
  void Pump();
  // Pumps until `done` holds or 20 s have passed; whether it held.
  bool PumpUntil(const std::function<bool()>& done);
  // Signs in (a stored account, or a new player) and waits for the completion.
  bool SignIn();
  // The warning and error lines so far.
  std::vector<std::string> lines;
  HeldRounds rounds;

 private:
  TempDir scratch;
  std::filesystem::path data;
  std::string url;
  HttpLimits limits;
  Engine engine;
  std::unique_ptr<OnlineGameServices> client;
  Log::Sink previous;
};

// Writes an account the client reads at start.
void WriteAccount(const std::filesystem::path& dataDir, const std::string& player, const std::string& token,
                  const std::string& name = "");

}  // namespace ovl::test
