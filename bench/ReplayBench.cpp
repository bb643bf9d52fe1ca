// What re-simulating a replay costs: the golden one-minute round (replay/golden/perfect-minute),
// re-simulated with only the rules running (the verifier, as the score service runs it) and as
// today's headless run of the game does it without drawing (meshes rebuilt, the screens taking
// the pointer), side by side and interleaved in one run. It measures and reports: the ratio of
// the two, and rounds re-simulated a second on one core. It asserts nothing.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "replay/Replay.h"
#include "replay/ReplayVerifier.h"

namespace ovl::replay {
namespace {

const Replay& Minute() {
  static const Replay replay = [] {
    std::ifstream in(OVALITH_GOLDEN_DIR "/perfect-minute.replay", std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    DecodedReplay decoded = DecodeReplay(bytes);
    if (!decoded.replay) {
      std::fprintf(stderr, "ovalith_replay_bench: %s\n", decoded.reason.c_str());
      std::exit(1);
    }
    return *decoded.replay;
  }();
  return replay;
}

void Resimulate(benchmark::State& state, bool rulesOnly) {
  const Replay& replay = Minute();
  bool allMatched = true;
  for (auto _ : state) {
    const Verification v = VerifyDecodedReplay(replay, rulesOnly);
    allMatched &= v.matches;
    benchmark::DoNotOptimize(v.simulated.score);
  }
  state.counters["matched"] = allMatched ? 1 : 0;
  state.counters["frames"] = static_cast<double>(replay.frameTimes.size());
  state.counters["rounds_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ResimulateRulesOnly(benchmark::State& state) { Resimulate(state, true); }
BENCHMARK(BM_ResimulateRulesOnly)->Unit(benchmark::kMillisecond);

void BM_ResimulateAsHeadlessRun(benchmark::State& state) { Resimulate(state, false); }
BENCHMARK(BM_ResimulateAsHeadlessRun)->Unit(benchmark::kMillisecond);

// Both, one after the other in every iteration, so a noisy machine slows both alike.
void BM_ResimulationRatio(benchmark::State& state) {
  const Replay& replay = Minute();
  double rules = 0.0;
  double headless = 0.0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(VerifyDecodedReplay(replay, true).matches);
    const auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(VerifyDecodedReplay(replay, false).matches);
    const auto t2 = std::chrono::steady_clock::now();
    rules += std::chrono::duration<double>(t1 - t0).count();
    headless += std::chrono::duration<double>(t2 - t1).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["headless_over_rules"] = headless / rules;
  state.counters["rules_ms"] = 1000.0 * rules / n;
  state.counters["headless_ms"] = 1000.0 * headless / n;
  state.counters["rounds_per_s_per_core"] = n / rules;
}
BENCHMARK(BM_ResimulationRatio)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace ovl::replay

BENCHMARK_MAIN();
