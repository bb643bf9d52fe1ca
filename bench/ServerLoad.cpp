// The score service under load, on loopback only, bounded in count and time: its own Redis and
// its own ovalith-server, a mix of real replays (some with a claim raised by one, which must be
// refused) and top-10 reads. Prints, side by side in one run:
//   - submissions per second, p50 and p99, against the re-simulation rate of the same number of
//     worker processes fed directly (the ceiling);
//   - top-10 reads per second and p99 against redis-benchmark's rate for the same sorted-set
//     command on the same Redis;
//   - the cost of one submission: service CPU, Redis commands, bytes stored.
//
//   ovalith_server_load [--workers N] [--rounds N] [--read-seconds S] [--clients N]

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "replay/Replay.h"
#include "server/ScoreStore.h"
#include "server/VerifierPool.h"
#include "server/tests/ServiceFixture.h"

using namespace ovl::server;
using namespace ovl::server::test;
using Clock = std::chrono::steady_clock;

namespace {

// Takes the values by copy, so sorting leaves the caller's samples in their order. The index is p
// times the count, rounded down and held to the last element: of 4 values, p 0.5 reads index 2,
// the third smallest. An empty list gives 0.
double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t i = std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())));
  return values[i];
}

// Reads one number out of Redis's INFO text, made of "name:value" lines. The colon belongs to the
// search, so "used_memory" does not stop at "used_memory_human". A field that is not there reads
// as 0.
long long InfoField(const RedisReply& info, const std::string& field) {
  const auto at = info.text.find(field + ":");
  if (at == std::string::npos) return 0;
  return std::atoll(info.text.c_str() + at + field.size() + 1);
}

long long TotalCommands(const RedisServer& redis) {
  return InfoField(redis.Command({"INFO", "stats"}), "total_commands_processed");
}

// User plus system time of the process itself, from Linux's /proc. Time of child processes sits in
// separate fields that are not read, so the re-simulation done by workers stays out of the figure.
double ProcessCpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The program name stands in parentheses and may itself hold spaces or parentheses, so fields
  // are counted from the last ')' on.
  const auto close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string skip;
  for (int i = 0; i < 11; ++i) fields >> skip;  // state .. cmajflt
  long long utime = 0, stime = 0;
  fields >> utime >> stime;
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The bytes must decode as a replay, since the result is used without a test. Only the claimed
// score changes; the recorded play stays the same, so re-simulating it gives one less than the
// claim.
std::string Raised(const std::string& bytes) {
  auto decoded = ovl::replay::DecodeReplay(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  decoded.replay->score += 1;
  const auto out = ovl::replay::EncodeReplay(*decoded.replay);
  return std::string(out.begin(), out.end());
}

}  // namespace

int main(int argc, char** argv) {
  int workers = 4, rounds = 400, clients = 16;
  double readSeconds = 5;
  bool fsyncEveryWrite = true;
  for (int i = 1; i < argc; ++i) {
    // The one option without a value, so it is handled before the test that a value follows.
    if (std::string(argv[i]) == "--fsync-every-second") {
      // Only to show what the append-only file's fsync on every write costs; never deployed so.
      fsyncEveryWrite = false;
      continue;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "ovalith_server_load: %s wants a value\n", argv[i]);
      return 2;
    }
    const std::string option = argv[i];
    // Text that is no number reads as 0 and is then clamped like any other value: "--rounds abc"
    // runs 10 rounds.
    const int value = std::atoi(argv[i + 1]);
    if (option == "--workers") workers = std::clamp(value, 1, 64);
    else if (option == "--rounds") rounds = std::clamp(value, 10, 5000);
    else if (option == "--clients") clients = std::clamp(value, 1, 256);
    else if (option == "--read-seconds") readSeconds = std::clamp(value, 1, 60);
    else {
      std::fprintf(stderr, "ovalith_server_load: unknown option %s\n", option.c_str());
      return 2;
    }
    ++i;
  }
  if (RealVerifier().empty()) {
    std::fputs("ovalith_server_load: this build has no ovalith-verifier\n", stderr);
    return 2;
  }
  // The clock starts before the rounds are played, so that preparation uses up part of the five
  // minutes. The submitting threads watch this limit; the reads are bounded by their own duration.
  const auto hardStop = Clock::now() + std::chrono::minutes(5);
  ScratchFolder scratch("load");
  const Secrets secrets = MakeSecrets(scratch.Path() / "secrets");
  RedisServer redis(secrets, scratch.Path() / "redis");
  if (!fsyncEveryWrite) redis.Command({"CONFIG", "SET", "appendfsync", "everysec"});

  std::fprintf(stderr, "load: the game plays %d rounds...\n", rounds);
  const RoundSet set = MakeRounds(rounds, scratch.Path() / "rounds");
  // One in ten sent with its claim raised by one: refused, and it costs a re-simulation too.
  std::vector<std::string> bodies;
  std::vector<bool> honest;
  for (std::size_t i = 0; i < set.rounds.size(); ++i) {
    // Indexes 9, 19, 29 and so on are raised: 400 rounds give 360 honest and 40 raised. The lower
    // limit of 10 rounds leaves room for one raised claim. Both lists share the index of the
    // round.
    honest.push_back(i % 10 != 9);
    bodies.push_back(honest.back() ? set.rounds[i].replay : Raised(set.rounds[i].replay));
  }
  std::size_t replayBytes = 0;
  for (const auto& b : bodies) replayBytes += b.size();

  // The ceiling: the same number of worker processes, fed directly, as fast as they go.
  double ceiling = 0;
  {
    VerifierSettings settings;
    settings.program = RealVerifier();
    settings.workers = workers;
    // Room for every body at once, because the loop below submits them all before it waits for a
    // result, and uses what Submit returns without testing it.
    settings.queueCapacity = static_cast<int>(bodies.size());
    VerifierPool pool(settings);
    // Started after the pool is built, so constructing it is not timed. The block ends the pool
    // before the service starts, and the two do not compete for the processor.
    const auto start = Clock::now();
    std::vector<std::future<VerifyResult>> results;
    for (const auto& body : bodies) results.push_back(std::move(*pool.Submit(body)));
    for (auto& r : results) r.get();
    ceiling = static_cast<double>(bodies.size()) / std::chrono::duration<double>(Clock::now() - start).count();
  }

  // The queue follows the worker count: 4 workers get 16 places, where the pool above had one for
  // every body. Clients can therefore meet a full queue, and the submission loop below retries on
  // 503.
  ServiceProcess service(secrets, scratch.Path() / "service", {"--redis", "127.0.0.1:" + std::to_string(redis.Port())},
                         RealVerifier(),
                         {"--workers", std::to_string(workers), "--queue", std::to_string(4 * workers), "--threads",
                          std::to_string(clients + 64), "--rounds-per-minute", "0", "--writes-per-minute", "0",
                          "--players-per-hour", "0"});
  // One player for each body, under the same index. Signing up happens before the counters are
  // first read, so its commands, memory and CPU are not charged to the submissions.
  std::vector<Player> players;
  {
    auto client = service.Client();
    for (std::size_t i = 0; i < bodies.size(); ++i) players.push_back(SignUp(*client));
  }

  // Submissions.
  const long long commandsBefore = TotalCommands(redis);
  const long long memoryBefore = InfoField(redis.Command({"INFO", "memory"}), "used_memory");
  const double cpuBefore = ProcessCpuSeconds(service.Pid());
  std::vector<double> submitLatency;
  std::atomic<int> accepted{0}, refused{0}, wrong{0}, busy{0};
  std::mutex mutex;
  std::atomic<std::size_t> next{0};
  const auto submitStart = Clock::now();
  {
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
      threads.emplace_back([&] {
        auto client = service.Client();
        // The connection is reused between requests, so the latencies are not dominated by
        // connecting; no-delay keeps small packets from being held back to be merged.
        client->set_keep_alive(true);
        client->set_tcp_nodelay(true);
        for (;;) {
          // The atomic increment gives every index to one thread alone. It runs on past the end,
          // where each thread draws one index too many and leaves.
          const std::size_t i = next++;
          if (i >= bodies.size() || Clock::now() > hardStop) return;
          for (;;) {
            // Restarted on every attempt: after a 503 the recorded latency is that of the final
            // answer, without the earlier attempts or the 5 ms pauses, which show up in the busy
            // count instead.
            const auto start = Clock::now();
            const auto answer = client->Post(std::string("/v1/boards/") + TEST_BOARD + "/rounds", Bearer(players[i]),
                                             bodies[i], "application/octet-stream");
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            // Once the hard stop has passed, a 503 is no longer retried; it falls through and
            // counts as a wrong answer.
            if (answer && answer->status == 503 && Clock::now() < hardStop) {
              ++busy;
              std::this_thread::sleep_for(std::chrono::milliseconds(5));
              continue;
            }
            {
              std::lock_guard lock(mutex);
              submitLatency.push_back(seconds);
            }
            // -1 stands for no HTTP answer at all. An honest round must get 200 and a raised one
            // 422; anything else is wrong, and the first such case alone is printed, to keep the
            // output short.
            const int status = answer ? answer->status : -1;
            if (status == 200 && honest[i]) ++accepted;
            else if (status == 422 && !honest[i]) ++refused;
            else if (wrong++ == 0) std::fprintf(stderr, "load: round %zu got %d %s\n", i, status, answer ? answer->body.c_str() : "");
            break;
          }
        }
      });
    for (auto& t : threads) t.join();
  }
  const double submitSeconds = std::chrono::duration<double>(Clock::now() - submitStart).count();
  const double cpuAfter = ProcessCpuSeconds(service.Pid());
  const long long commandsAfter = TotalCommands(redis);
  const long long memoryAfter = InfoField(redis.Command({"INFO", "memory"}), "used_memory");
  // One latency was stored for each round that reached a final answer, right or wrong, so this is
  // fewer than the bodies if the hard stop cut the run short.
  const int submitted = static_cast<int>(submitLatency.size());

  // Top-10 reads: from the service as deployed (a page kept for 500 ms), and from a second
  // instance on the same Redis that asks Redis for every read.
  ServiceProcess uncached(secrets, scratch.Path() / "uncached", {"--redis", "127.0.0.1:" + std::to_string(redis.Port())},
                          RealVerifier(),
                          {"--workers", "1", "--threads", std::to_string(clients + 64), "--top-cache-ms", "0"});
  // Runs all clients against one service for readSeconds and returns reads per second: 50000 reads
  // in 5 seconds give 10000. The vector must come in empty, as the rate is taken from its final
  // size.
  const auto reads = [&](const ServiceProcess& target, std::vector<double>& latency) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
      threads.emplace_back([&] {
        auto client = target.Client();
        client->set_keep_alive(true);
        client->set_tcp_nodelay(true);
        // Each thread collects its own latencies and merges them once at the end, so the clients
        // do not wait for the mutex between reads.
        std::vector<double> own;
        while (!stop) {
          const auto start = Clock::now();
          const auto answer = client->Get(std::string("/v1/boards/") + TEST_BOARD + "?span=all&limit=10");
          own.push_back(std::chrono::duration<double>(Clock::now() - start).count());
          if (!answer || answer->status != 200) {
            // Shares the counter with the submissions, so a failed read also fails the run; it is
            // printed if nothing went wrong earlier.
            if (wrong++ == 0) std::fprintf(stderr, "load: a read got %d\n", answer ? answer->status : -1);
          }
        }
        std::lock_guard lock(mutex);
        latency.insert(latency.end(), own.begin(), own.end());
      });
    std::this_thread::sleep_for(std::chrono::duration<double>(readSeconds));
    stop = true;
    for (auto& t : threads) t.join();
    return static_cast<double>(latency.size()) / readSeconds;
  };
  std::vector<double> readLatency, uncachedLatency;
  // One after the other, so the two measurements do not load Redis at the same time.
  const double readRate = reads(service, readLatency);
  const double uncachedRate = reads(uncached, uncachedLatency);

  // redis-benchmark, the same command on the same Redis and set, as many connections. It logs
  // in as a read-only user of its own (no password of ours on its command line).
  const std::string board = ScoreStore::BoardKey(TEST_BOARD, Span::All, 0);
  // Redis applies these rules from left to right: -@all clears every command before the two needed
  // ones are added. With nopass any password is accepted, which is why "-a unused" works below.
  redis.Command({"ACL", "SETUSER", "bench", "on", "nopass", "resetkeys", "~" + board, "-@all", "+zrevrange", "+ping"});
  const std::string output = (scratch.Path() / "redis-benchmark.csv").string();
  ChildProcess benchmark({"redis-benchmark", "-h", "127.0.0.1", "-p", std::to_string(redis.Port()), "--user", "bench",
                          "-a", "unused", "-c", std::to_string(clients), "-n", "200000", "--csv", "ZREVRANGE", board, "0",
                          "9", "WITHSCORES"},
                         output);
  // The output file is read after the program has ended, when its lines are complete.
  benchmark.Wait();
  double redisRate = 0;
  {
    std::ifstream in(output);
    std::string line;
    while (std::getline(in, line)) {
      // "ZREVRANGE ...","12345.67",...
      const auto comma = line.find("\",\"");
      // The rate is the second quoted column: the 3 skips the separator itself, and atof stops at
      // the closing quote. The header row, which starts with "test", is passed over. If no row
      // fits, the rate stays 0 and the percentages print as 0.
      if (comma != std::string::npos && line.rfind("\"test\"", 0) != 0) redisRate = std::atof(line.c_str() + comma + 3);
    }
  }

  const double submitRate = submitted / submitSeconds;
  std::printf("score service load, %d worker processes, %d clients, loopback, Redis fsync %s\n", workers, clients,
              fsyncEveryWrite ? "on every write" : "every second (comparison only)");
  std::printf("  re-simulation ceiling (workers fed directly): %8.1f rounds/s\n", ceiling);
  std::printf("  submissions through the service:              %8.1f rounds/s  p50 %.2f ms  p99 %.2f ms  (%.0f%% of the ceiling)\n",
              submitRate, Percentile(submitLatency, 0.5) * 1e3, Percentile(submitLatency, 0.99) * 1e3,
              100 * submitRate / ceiling);
  std::printf("    %d accepted, %d refused as they should be (claim raised by one), %d wrong answers, %d busy retries\n",
              accepted.load(), refused.load(), wrong.load(), busy.load());
  std::printf("  redis-benchmark ZREVRANGE 0 9 WITHSCORES:      %8.0f /s\n", redisRate);
  std::printf("  top-10 reads through the service:              %8.0f /s   p99 %.2f ms  (%.0f%% of redis-benchmark)\n",
              readRate, Percentile(readLatency, 0.99) * 1e3, redisRate > 0 ? 100 * readRate / redisRate : 0);
  std::printf("  the same, every read asking Redis:             %8.0f /s   p99 %.2f ms  (%.0f%% of redis-benchmark)\n",
              uncachedRate, Percentile(uncachedLatency, 0.99) * 1e3, redisRate > 0 ? 100 * uncachedRate / redisRate : 0);
  // Each figure is a difference between two readings divided by the rounds answered, so refused
  // rounds share the cost. Bytes stored is the growth of Redis's used memory, not of its files.
  std::printf("  cost of one submission: %.2f ms service CPU (re-simulation in the workers not counted), "
              "%.1f Redis commands, %.0f bytes stored, replay %.0f bytes on average\n",
              1e3 * (cpuAfter - cpuBefore) / submitted, static_cast<double>(commandsAfter - commandsBefore) / submitted,
              static_cast<double>(memoryAfter - memoryBefore) / submitted,
              static_cast<double>(replayBytes) / static_cast<double>(bodies.size()));
  std::printf("  one worker re-simulates %.1f rounds/s (the ceiling over %d)\n", ceiling / workers, workers);
  // Refused claims and busy retries are expected; a wrong answer alone makes the exit status 1.
  // Status 2 is kept for bad options or a build without the verifier.
  return wrong.load() == 0 ? 0 : 1;
}
