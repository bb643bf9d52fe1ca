#!/usr/bin/env bash
# Measures Ovalith's performance figures, each beside its baseline measured in the same run, and
# prints them as ratios: the machine may be shared and noisy, so runs are interleaved and the
# medians compared, never absolute times.
#
#   bash scripts/perf.sh            PERF_RUNS=5 bash scripts/perf.sh   (default 3 runs a figure)
#
# 1. a headless minute of autoplay (3600 frames at 1/60, 1080x1920), drawing only the frames read,
#    against the same run drawing every frame (--draw-every-frame)            goal: <= 2 %
# 2. a full-board frame at 1080x1920 (benchmark), against the same board's triangles without the
#    feathered edges drawn with SDL directly                                   goal: <= 1.0
# 3. heap allocations in a steady frame of play: ours (operator new) and all (the C allocator)
# 4. start-up to the first frame against a bare SDL program showing one frame  goal: <= 1.3
# 5. peak memory (max RSS) of the headless minute                              goal: < 32 MiB
# 6. the installed size: the program (stripped) and its assets                goal: <= 4 MiB
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

# The measuring tools, for this script only.
missing=()
for p in hyperfine python3 binutils; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "perf: installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

echo "perf: building (Release) in build/"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target ovalith ovalith_bench ovalith_replay_bench ovalith_bare_sdl -j "$(nproc)" >/dev/null

RUNS="${PERF_RUNS:-3}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

echo "perf: start-up (hyperfine, $RUNS rounds)"
for round in $(seq 1 "$RUNS"); do
  hyperfine -N --style none --warmup 5 --runs 40 --export-json "$WORK/startup$round.json" \
    "build/bench/ovalith_bare_sdl build/assets/Fonts" \
    "build/ovalith --headless --size 1080x1920 --frames 1 --data-dir $WORK/su-data --cache-dir $WORK/su-cache" \
    >/dev/null 2>"$WORK/hyperfine.log" || { cat "$WORK/hyperfine.log"; exit 1; }
done

echo "perf: the frame benchmark"
build/bench/ovalith_bench --benchmark_filter='BM_FrameUpdateOnly|BM_OffscreenFrame1080x1920|BM_PlayFrameWithHud|BM_SdlDirect' \
  --benchmark_repetitions="$((RUNS > 5 ? RUNS : 5))" --benchmark_enable_random_interleaving=true \
  --benchmark_min_time=0.2 --benchmark_format=json --benchmark_out="$WORK/bench.json" \
  --benchmark_out_format=json >"$WORK/bench.log" 2>&1 || { cat "$WORK/bench.log"; exit 1; }

echo "perf: re-simulating a one-minute replay, rules only beside a headless run"
build/bench/ovalith_replay_bench --benchmark_filter='BM_ResimulationRatio' --benchmark_format=json \
  --benchmark_out="$WORK/replay.json" --benchmark_out_format=json >"$WORK/replay.log" 2>&1 ||
  { cat "$WORK/replay.log"; exit 1; }

strip -o "$WORK/ovalith.stripped" build/ovalith

echo "perf: headless minutes of autoplay ($RUNS of each, interleaved)"
python3 - "$WORK" "$RUNS" <<'EOF'
import json, os, statistics, subprocess, sys, time

work, runs = sys.argv[1], int(sys.argv[2])
MIB = 1024 * 1024

def minute(every, n):
    data = os.path.join(work, "minute%d-%d" % (every, n))
    args = ["build/ovalith", "--headless", "--size", "1080x1920", "--seed", "1", "--frames", "3600",
            "--autoplay", "--data-dir", data + "/data", "--cache-dir", data + "/cache"]
    if every:
        args.append("--draw-every-frame")
    start = time.perf_counter()
    child = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.perf_counter() - start
    if status != 0:
        sys.exit("perf: a headless minute failed: " + " ".join(args))
    return seconds, usage.ru_maxrss * 1024  # ru_maxrss is in KiB

read_only, every, peak = [], [], []
for n in range(runs):
    for e in (n % 2, 1 - n % 2):  # alternate which goes first
        seconds, rss = minute(e, n)
        (every if e else read_only).append(seconds)
        if not e:
            peak.append(rss)

def median_startup():
    ratios, bare, game = [], [], []
    for r in range(1, runs + 1):
        results = json.load(open(os.path.join(work, "startup%d.json" % r)))["results"]
        b, g = results[0]["median"], results[1]["median"]
        bare.append(b); game.append(g); ratios.append(g / b)
    return statistics.median(game), statistics.median(bare), statistics.median(ratios)

bench = {}
for b in json.load(open(os.path.join(work, "bench.json")))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        bench[b["run_name"]] = b

def ms(name):
    b = bench[name]
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
    return b["real_time"] * scale

rows = []
def row(figure, value, baseline, ratio, goal, met):
    rows.append((figure, value, baseline, ratio, goal, "yes" if met else "NO"))

r_min = statistics.median(read_only) / statistics.median(every)
row("1 headless minute, frames drawn when read", "%.2f s" % statistics.median(read_only),
    "%.2f s every frame drawn" % statistics.median(every), "%.4f" % r_min, "<= 0.02", r_min <= 0.02)

frame, direct = ms("BM_OffscreenFrame1080x1920"), ms("BM_SdlDirectWithoutFringe")
row("2 full-board frame 1080x1920", "%.2f ms" % frame, "%.2f ms SDL, no fringe" % direct,
    "%.2f" % (frame / direct), "<= 1.0", frame / direct <= 1.0)
with_fringe = ms("BM_SdlDirectSameTriangles")
row("  (the same with the fringe, SDL direct)", "%.2f ms" % frame, "%.2f ms SDL, fringe" % with_fringe,
    "%.2f" % (frame / with_fringe), "-", True)

play = bench["BM_PlayFrameWithHud"]
ours, everything = play.get("allocs_per_frame", 0), play.get("mallocs_per_frame", 0)
row("3 allocations, a frame of play", "%.0f ours, %.0f all" % (ours, everything),
    "%.0f all, SDL no fringe" % bench["BM_SdlDirectWithoutFringe"].get("mallocs_per_frame", 0),
    "-", "0 ours", ours == 0)

game, bare, r_start = median_startup()
row("4 start-up to the first frame", "%.1f ms" % (game * 1e3), "%.1f ms bare SDL" % (bare * 1e3),
    "%.2f" % r_start, "<= 1.3", r_start <= 1.3)

rss = statistics.median(peak)
row("5 peak memory, headless minute", "%.1f MiB" % (rss / MIB), "32 MiB goal", "%.2f" % (rss / (32 * MIB)),
    "< 32 MiB", rss < 32 * MIB)

program = os.path.getsize(os.path.join(work, "ovalith.stripped"))
assets = sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk("build/assets") for f in fs)
total = program + assets
row("6 installed size (program + assets)", "%.2f MiB" % (total / MIB),
    "%.2f + %.2f MiB" % (program / MIB, assets / MIB), "%.2f" % (total / (4 * MIB)), "<= 4 MiB", total <= 4 * MIB)

resim = json.load(open(os.path.join(work, "replay.json")))["benchmarks"][0]
r_resim = resim["rules_ms"] / resim["headless_ms"]
row("7 re-simulating a 1-minute replay", "%.1f ms (%.0f rounds/s/core)" % (resim["rules_ms"], resim["rounds_per_s_per_core"]),
    "%.1f ms as a headless run" % resim["headless_ms"], "%.2f" % r_resim, "<= 0.25", r_resim <= 0.25)

widths = [max(len(str(r[i])) for r in rows + [("figure", "value", "baseline", "ratio", "goal", "met")]) for i in range(6)]
for r in [("figure", "value", "baseline", "ratio", "goal", "met")] + rows:
    print("  ".join(str(c).ljust(w) for c, w in zip(r, widths)).rstrip())
EOF
