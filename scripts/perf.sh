#!/usr/bin/env bash
# Measures Ovalith's performance figures, each beside its baseline measured in the same run, and
# prints them as ratios: the machine may be shared and noisy, so runs are interleaved and the
# medians compared, never absolute times.
#
#   bash scripts/perf.sh            PERF_RUNS=5 bash scripts/perf.sh   (default 3 runs a figure)
#
# 1. a headless minute of autoplay (3600 frames at 1/60, 1080x1920), drawing only the frames read,
#    against the same run drawing every frame (--draw-every-frame)            goal: <= 2 %
# 2. the full-board frame (benchmark, one frozen board: board, UI and text, anti-aliased) at
#    540x960, 1080x1920 and 2160x3840, against SDL filling the same triangles unblended, as the
#    game sends opaque ones (goal: <= 1.0), and against a plain scanline span fill of them (the
#    floor, no anti-aliasing); and the rasterisers compared (AGG, the game's, against Cairo) on
#    the game's frame and on the ten-ring test board beside SDL's unblended fill of it
# 3. heap allocations in a steady frame of play: ours (operator new) and all (the C allocator);
#    and the C allocator's calls over a minute of real play after the first round (drops, cuts,
#    flights, growth, a miss, game over, a restart, the save and replays), without and with
#    drawing                                                                    goal: 0
# 4. start-up with its first frame drawn and presented, against a bare SDL program showing one
#    frame, the two run in turn                                                goal: <= 1.3
# 5. peak memory (max RSS) of the headless minute                              goal: < 32 MiB
# 6. the installed size: the program and its transport plugin (stripped), its assets  goal: <= 4 MiB
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

# The measuring tools, for this script only.
missing=()
for p in python3 binutils; do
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
cmake --build build --target ovalith ovalith_bench ovalith_replay_bench ovalith_bare_sdl -j "${PERF_JOBS:-4}" >/dev/null

RUNS="${PERF_RUNS:-3}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

echo "perf: the frame benchmark"
build/bench/ovalith_bench --benchmark_filter='BM_PlayFrameWithHud|BM_GameFrame|BM_SdlUnblended|BM_SpanFloor|BM_TestBoard' \
  --benchmark_repetitions="$((RUNS > 5 ? RUNS : 5))" --benchmark_enable_random_interleaving=true \
  --benchmark_min_time=0.2 --benchmark_format=json --benchmark_out="$WORK/bench.json" \
  --benchmark_out_format=json >"$WORK/bench.log" 2>&1 || { cat "$WORK/bench.log"; exit 1; }

echo "perf: a minute of real play, counting the C allocator's calls"
build/bench/ovalith_bench --benchmark_filter='BM_MinuteOfRealPlay' --benchmark_format=json \
  --benchmark_out="$WORK/minute.json" --benchmark_out_format=json >"$WORK/minute.log" 2>&1 ||
  { cat "$WORK/minute.log"; exit 1; }

echo "perf: re-simulating a one-minute replay, rules only beside a headless run"
build/bench/ovalith_replay_bench --benchmark_filter='BM_ResimulationRatio' --benchmark_format=json \
  --benchmark_out="$WORK/replay.json" --benchmark_out_format=json >"$WORK/replay.log" 2>&1 ||
  { cat "$WORK/replay.log"; exit 1; }

strip -o "$WORK/ovalith.stripped" build/ovalith
# The online board's transport is installed beside it, as a plugin.
strip -o "$WORK/ovalith-http.stripped" build/ovalith-http.so

echo "perf: start-up and headless minutes of autoplay ($RUNS rounds of each, interleaved)"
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

# Start-up: the game launched headless at 1080x1920 with its first frame drawn and presented
# (--draw-every-frame: without it a frame nobody reads is not drawn), against the bare SDL
# program, the two run in turn (which goes first alternates) after a few warm-up runs.
def launch(args):
    start = time.perf_counter()
    subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start

def median_startup():
    bare_args = ["build/bench/ovalith_bare_sdl", "build/assets/Fonts"]
    game_args = ["build/ovalith", "--headless", "--size", "1080x1920", "--frames", "1", "--draw-every-frame",
                 "--data-dir", os.path.join(work, "su-data"), "--cache-dir", os.path.join(work, "su-cache")]
    for _ in range(5):
        launch(bare_args); launch(game_args)
    ratios, bare, game = [], [], []
    for r in range(runs):
        b, g = [], []
        for n in range(40):
            for which in ((0, 1) if n % 2 == 0 else (1, 0)):
                (g if which else b).append(launch(game_args if which else bare_args))
        bare.append(statistics.median(b)); game.append(statistics.median(g)); ratios.append(game[-1] / bare[-1])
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

for w, h in ((540, 960), (1080, 1920), (2160, 3840)):
    size = "%d/%d" % (w, h)
    frame, sdl, span = ms("BM_GameFrame/" + size), ms("BM_SdlUnblended/" + size), ms("BM_SpanFloor/" + size)
    row("2 full-board frame %dx%d" % (w, h), "%.2f ms" % frame, "%.2f ms SDL unblended" % sdl,
        "%.2f" % (frame / sdl), "<= 1.0", frame / sdl <= 1.0)
    row("  the same against the span floor", "%.2f ms" % frame, "%.2f ms span fill" % span,
        "%.2f" % (frame / span), "-", True)
agg = ms("BM_GameFrameWithRasteriser/0")
for arg, name in ((1, "Cairo"), (2, "Cairo fast")):
    other = ms("BM_GameFrameWithRasteriser/%d" % arg)
    row("  game frame 1080x1920, AGG against " + name, "%.2f ms" % agg, "%.2f ms %s" % (other, name),
        "%.2f" % (agg / other), "-", True)
board_sdl = ms("BM_TestBoardSdlUnblended")
for arg, name in ((0, "AGG"), (1, "Cairo"), (2, "Cairo fast")):
    t = ms("BM_TestBoardRasteriser/%d" % arg)
    row("  test board 1080x1920, " + name, "%.2f ms" % t, "%.2f ms SDL unblended" % board_sdl,
        "%.2f" % (t / board_sdl), "-", True)

play = bench["BM_PlayFrameWithHud"]
ours, everything = play.get("allocs_per_frame", 0), play.get("mallocs_per_frame", 0)
row("3 allocations, a frame of play", "%.0f ours, %.0f all" % (ours, everything),
    "%.1f all, SDL unblended" % bench["BM_SdlUnblended/1080/1920"].get("mallocs_per_frame", 0),
    "-", "0 ours", ours == 0)

for b in json.load(open(os.path.join(work, "minute.json")))["benchmarks"]:
    drawn = b["name"].startswith("BM_MinuteOfRealPlay/1")
    calls = b["mallocs_in_minute"]
    row("3 C allocator, a minute of real play" + (", drawn" if drawn else ""),
        "%.0f calls in %.0f frames" % (calls, 3600), "%.0f drops, %.0f cuts, %.0f restarts" % (b["drops"], b["cuts"], b["restarts"]),
        "%.4f a frame" % (calls / 3600), "0", calls == 0)

game, bare, r_start = median_startup()
row("4 start-up, first frame drawn", "%.1f ms" % (game * 1e3), "%.1f ms bare SDL" % (bare * 1e3),
    "%.2f" % r_start, "<= 1.3", r_start <= 1.3)

rss = statistics.median(peak)
row("5 peak memory, headless minute", "%.1f MiB" % (rss / MIB), "32 MiB goal", "%.2f" % (rss / (32 * MIB)),
    "< 32 MiB", rss < 32 * MIB)

program = os.path.getsize(os.path.join(work, "ovalith.stripped")) + os.path.getsize(os.path.join(work, "ovalith-http.stripped"))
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
