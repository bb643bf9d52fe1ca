/*
 * Starts the service as a child process, gives tests the clients and players to talk to it, and
 * makes and sends rounds in bulk. A ServiceProcess is ready once its constructor returns, because
 * that waits for the port the server writes to a file. MakeRounds gets its rounds from the game
 * when the build has a verifier and otherwise writes lines for a test double, so a set's rounds
 * must go to a service started with that set's verifier. SendRounds then posts them from several
 * threads and keeps retrying until each is answered for good or the deadline passes.
 */
#include "server/tests/ServiceFixture.h"

#include <nlohmann/json.hpp>

#include "replay/Replay.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <sstream>
#include <thread>

namespace ovl::server::test {

namespace fs = std::filesystem;

// Opened in binary so replay bytes come through unchanged. A file that can't be opened gives an
// empty string and no error.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

ServiceProcess::ServiceProcess(const Secrets& secrets, const fs::path& folder, std::vector<std::string> redisArgs,
                               const std::string& verifier, std::vector<std::string> extra)
    : folder_(folder) {
  fs::create_directories(folder_);
  const fs::path portFile = folder_ / "port";
  // Port 0 lets the kernel choose a free port, so services can run side by side; the port file is
  // how the choice gets back here.
  std::vector<std::string> argv{OVALITH_SERVER_BINARY, "--listen", "127.0.0.1:0", "--port-file", portFile.string(),
                                "--redis-password-file", secrets.passwordFile.string(), "--board", TEST_BOARD,
                                "--verifier", verifier, "--redis-connect-timeout-ms", "300"};
  argv.insert(argv.end(), redisArgs.begin(), redisArgs.end());
  argv.insert(argv.end(), extra.begin(), extra.end());
  process_ = ChildProcess(argv, folder_ / "server.log");
  // The wait also ends when the process has died, so a bad argument fails at once instead of after
  // 10 s. That is why port_ is checked as well: being "up" may only mean that the child is gone.
  const bool up = WaitFor(
      [&] {
        if (!process_.Running()) return true;
        std::ifstream in(portFile);
        return static_cast<bool>(in >> port_);
      },
      std::chrono::seconds(10));
  // The log goes into the exception because the scratch folder may be removed before anyone can
  // look. Throwing here skips this class's destructor, but the process_ member is already built
  // and its own destructor ends the child.
  if (!up || port_ == 0) throw std::runtime_error("ovalith-server did not start: " + Log());
}

ServiceProcess::~ServiceProcess() { process_.Stop(); }

std::string ServiceProcess::Log() const { return ReadFile(folder_ / "server.log"); }

std::unique_ptr<httplib::Client> ServiceProcess::Client() const {
  auto client = std::make_unique<httplib::Client>("127.0.0.1", port_);
  client->set_connection_timeout(2, 0);
  // Longer than the connection timeout, since the answer to a posted round waits for its
  // re-simulation.
  client->set_read_timeout(15, 0);
  return client;
}

std::string RealVerifier() {
#ifdef OVALITH_VERIFIER
  return OVALITH_VERIFIER;
#else
  return "";
#endif
}

// Throws on anything but 201, so a test doesn't carry on with a player that has no token.
Player SignUp(httplib::Client& client) {
  const auto result = client.Post("/v1/players");
  if (!result || result->status != 201) throw std::runtime_error("no new player");
  const auto json = nlohmann::json::parse(result->body);
  return {json.at("player").get<std::string>(), json.at("token").get<std::string>()};
}

httplib::Headers Bearer(const Player& player) { return {{"Authorization", "Bearer " + player.token}}; }

}  // namespace ovl::server::test

namespace ovl::server::test {

namespace {
// One round played by the game itself: the headless runner, Play pressed, then taps at times
// drawn from the seed until a miss ends the round (the countdown runs out); the runner keeps the
// round's replay as last.replay. None when that seed's taps never missed.
std::optional<std::string> PlayRound(std::uint64_t seed, const fs::path& folder) {
#ifdef OVALITH_GAME_BINARY
  // A folder for each seed keeps runners working at the same time from overwriting each other's
  // script, settings and last.replay.
  const fs::path data = folder / ("run-" + std::to_string(seed));
  fs::create_directories(data);
  // The tutorial already seen, so Play starts a round.
  std::ofstream(data / "settings.json") << "{\"first_play\": 1}\n";
  // The standard fixes this generator's output for a given seed, and a plain remainder is used
  // instead of a library distribution, whose results may differ, so a seed gives the same script
  // everywhere.
  std::mt19937_64 random(seed);
  std::ofstream script(data / "input.txt");
  script << "30 press playButton\n";
  std::uint64_t frame = 100;
  for (int i = 0; i < 40; ++i) {
    // Taps are 20 to 69 frames apart, so the last of the 40 falls at frame 2860 at the latest and
    // the quit 500 frames later, well inside the limit of 100000 frames.
    frame += 20 + random() % 50;
    script << frame << " tap\n";
  }
  script << frame + 500 << " quit\n";
  // Must come before the game starts, or the end of the script could still sit in the stream's
  // buffer.
  script.close();
  ChildProcess game({OVALITH_GAME_BINARY, "--headless", "--seed", std::to_string(seed), "--frames", "100000", "--input",
                     (data / "input.txt").string(), "--data-dir", data.string(), "--cache-dir", (data / "cache").string()},
                    data / "log");
  // Waiting on the thread that started the game also keeps that thread alive, since the kernel
  // would kill the child when it ends. A failed run or one without a replay is no error: the
  // caller moves on to other seeds.
  if (game.Wait() != 0 || !fs::exists(data / "last.replay")) return std::nullopt;
  return ReadFile(data / "last.replay");
#else
  (void)seed;
  (void)folder;
  return std::nullopt;
#endif
}
}  // namespace

RoundSet MakeRounds(int count, const fs::path& folder) {
  RoundSet set;
  fs::create_directories(folder);
  if (!RealVerifier().empty()) {
    // Played by the game, a few at a time.
    set.verifier = RealVerifier();
    set.real = true;
    std::set<std::pair<std::string, std::uint64_t>> seen;
    std::uint64_t seed = 1;
    // Seeds can fail or repeat a round, so more are tried than needed, but not without end: for a
    // count of 3 the loop stops once seed reaches 62, after at most 11 batches of 6.
    while (static_cast<int>(set.rounds.size()) < count && seed < static_cast<std::uint64_t>(count) * 4 + 50) {
      // Sized before the threads start and not resized while they run, so each thread can write
      // its own slot without a lock. The joins below must finish before the slots are read.
      std::vector<std::optional<std::string>> played(6);
      std::vector<std::thread> players;
      for (std::size_t k = 0; k < played.size(); ++k)
        players.emplace_back([&, k, s = seed + k] { played[k] = PlayRound(s, folder); });
      for (auto& p : players) p.join();
      seed += played.size();
      for (const auto& bytes : played) {
        if (!bytes || static_cast<int>(set.rounds.size()) >= count) continue;
        const auto decoded = replay::DecodeReplay(
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
        if (!decoded.replay) continue;
        TestRound round;
        round.replay = *bytes;
        round.seed = decoded.replay->start.seed;
        round.digest = replay::DigestHex(decoded.replay->digest);
        round.score = decoded.replay->score;
        // A round with the digest and seed of an earlier one is left out, as sending it would be
        // taken for a repeat or a copy.
        if (seen.insert({round.digest, round.seed}).second) set.rounds.push_back(round);
      }
    }
    if (static_cast<int>(set.rounds.size()) < count) throw std::runtime_error("the game played too few rounds");
    return set;
  }
  // Without the real worker in this build: the test double's rounds, "FAKE SCORE CLAIMED SEED DIGEST".
  set.verifier = OVALITH_FAKE_VERIFIER;
  for (int i = 0; i < count; ++i) {
    TestRound round;
    round.seed = 1000 + static_cast<std::uint64_t>(i);
    round.score = 1 + i % 17;
    // 16 hex digits and the closing NUL.
    char digest[17];
    std::snprintf(digest, sizeof digest, "%016x", 0xd1600000u + static_cast<unsigned>(i));
    round.digest = digest;
    // The score stands twice, as played and as claimed, so the double sees an honest round. For i
    // = 20 the score is 1 + 20 % 17 = 4 and the line "FAKE 4 4 1020 00000000d1600014".
    round.replay = "FAKE " + std::to_string(round.score) + " " + std::to_string(round.score) + " " +
                   std::to_string(round.seed) + " " + round.digest;
    set.rounds.push_back(round);
  }
  return set;
}

LoadResult SendRounds(const std::vector<TestRound>& rounds, const std::vector<Player>& players,
                      const std::function<std::unique_ptr<httplib::Client>(int attempt)>& clientFor, int threads,
                      std::chrono::seconds deadline) {
  LoadResult result;
  result.acknowledged.assign(rounds.size(), false);
  result.answers.assign(rounds.size(), "");
  std::atomic<std::size_t> next{0};
  std::mutex mutex;
  const auto end = std::chrono::steady_clock::now() + deadline;
  const std::string path = std::string("/v1/boards/") + TEST_BOARD + "/rounds";
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      int attempt = 0;
      auto client = clientFor(attempt);
      for (;;) {
        // The atomic counter hands each round to one thread only, which keeps it through all its
        // retries.
        const std::size_t i = next++;
        if (i >= rounds.size()) return;
        // The player depends on the round alone, so a retry comes from the same player and counts
        // as a repeat, not as a copy. With 3 players round 7 goes to player 1. The list must not
        // be empty, because of the remainder.
        const Player& player = players[i % players.size()];
        // Once the deadline has passed, the remaining rounds are taken but not sent, and stay
        // unacknowledged. A request already under way is not cut short.
        while (std::chrono::steady_clock::now() < end) {
          const auto answer = client->Post(path, Bearer(player), rounds[i].replay, "application/octet-stream");
          if (answer && answer->status == 200) {
            std::lock_guard lock(mutex);
            result.acknowledged[i] = true;
            result.answers[i] = answer->body;
            break;
          }
          // Any other status is final and would be the same next time, so it is recorded as a
          // refusal and not retried.
          if (answer && answer->status != 503 && answer->status != 429) {
            std::lock_guard lock(mutex);
            ++result.refused;
            result.refusals.push_back(std::to_string(answer->status) + " " + answer->body);
            break;
          }
          {
            // The block ends the lock before the new client is made and the thread sleeps, so the
            // other threads aren't held up.
            std::lock_guard lock(mutex);
            ++result.retries;
          }
          // No answer or 503: the same bytes again, perhaps on another instance.
          client = clientFor(++attempt);
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
      }
    });
  }
  for (auto& w : workers) w.join();
  return result;
}

}  // namespace ovl::server::test
