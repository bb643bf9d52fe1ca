#!/usr/bin/env bash
# Soaks the headless game: half the frames with --autoplay, half with --monkey (random taps,
# presses and back keys), checking the game's invariants after every frame. By default it
# builds with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/ first.
#
#   scripts/soak.sh [--frames N] [--seed N] [--size WxH] [--monkey RATE] [--binary PATH]
#
# --frames: frames in all, default 1000000; --binary: run that game instead of building one
# (CI passes its Release build). The monkey's runs end when it quits the game with the back
# key; the next run goes on with the next seed and the same data folder, so every launch reads
# what the last one saved. Any broken invariant, sanitizer report or unexpected exit status
# stops the soak with its line and exit status 1.
set -euo pipefail
cd "$(dirname "$0")/.."

frames=1000000
seed=1
size=540x960
rate=8
binary=""
while [ $# -gt 0 ]; do
  case "$1" in
    --frames) frames="$2"; shift 2 ;;
    --seed) seed="$2"; shift 2 ;;
    --size) size="$2"; shift 2 ;;
    --monkey) rate="$2"; shift 2 ;;
    --binary) binary="$2"; shift 2 ;;
    *) echo "soak: unknown argument '$1' (see the top of $0)" >&2; exit 2 ;;
  esac
done
case "$frames" in ''|*[!0-9]*) echo "soak: --frames wants a whole number, got '$frames'" >&2; exit 2 ;; esac
case "$seed" in ''|*[!0-9]*) echo "soak: --seed wants a whole number, got '$seed'" >&2; exit 2 ;; esac
if [ "$frames" -lt 2 ]; then echo "soak: --frames wants at least 2" >&2; exit 2; fi

if [ -z "$binary" ]; then
  echo "soak: building with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/"
  flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
  nice -n 10 cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" -DOVALITH_LINK_SDL_LIBS=ON -DOVALITH_BUILD_TESTS=OFF \
    -DOVALITH_BUILD_BENCH=OFF >/dev/null
  nice -n 10 cmake --build build-asan --target ovalith -j 2 >/dev/null
  binary=build-asan/ovalith
fi
# LeakSanitizer runs without suppressions: a headless run draws into a software surface and
# starts no SDL video driver, so nothing of SDL's stays behind either.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:exitcode=99"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:exitcode=98"
export SDL_AUDIODRIVER=dummy

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
data="$work/data"
cache="$work/cache"

total_frames=0
total_rounds=0
best=0
peak_kib=0
runs=0
started=$(date +%s)

# Runs the game once with the given options; adds its summary to the totals.
soak_run() {
  local out="$work/out" err="$work/err" status=0
  runs=$((runs + 1))
  "$binary" --headless --size "$size" --check-invariants --data-dir "$data" --cache-dir "$cache" "$@" \
    >"$out" 2>"$err" || status=$?
  if [ "$status" -ne 0 ]; then
    local line
    line=$(grep -m1 -E "broke an invariant|ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error" "$err" ||
           tail -n1 "$err")
    echo "soak: run $runs (\"$binary --headless --size $size --check-invariants $*\") ended with status $status: $line" >&2
    echo "soak: before it, frames $total_frames, rounds $total_rounds, highest score $best," \
         "peak memory $((peak_kib / 1024)) MiB, $((runs - 1)) runs" >&2
    exit 1
  fi
  local summary
  summary=$(grep -m1 "^invariants held:" "$out") || { echo "soak: run $runs printed no summary" >&2; exit 1; }
  # "invariants held: frames F, rounds R, highest score S, pool copies P, peak memory M KiB"
  read -r f r s m < <(sed -E 's/.*frames ([0-9]+), rounds ([0-9]+), highest score ([0-9]+), pool copies [0-9]+, peak memory ([0-9]+) KiB.*/\1 \2 \3 \4/' <<<"$summary")
  last_frames=$f
  total_frames=$((total_frames + f))
  total_rounds=$((total_rounds + r))
  if [ "$s" -gt "$best" ]; then best=$s; fi
  if [ "$m" -gt "$peak_kib" ]; then peak_kib=$m; fi
}

autoplay_frames=$((frames / 2))
monkey_frames=$((frames - autoplay_frames))
echo "soak: $autoplay_frames frames with --autoplay, then $monkey_frames with --monkey $rate ($binary, $size)"
soak_run --seed "$seed" --frames "$autoplay_frames" --autoplay

left=$monkey_frames
monkey_seed=$seed
while [ "$left" -gt 0 ]; do
  soak_run --seed "$monkey_seed" --frames "$left" --monkey "$rate"
  left=$((left - last_frames))
  monkey_seed=$((monkey_seed + 1))
done

elapsed=$(( $(date +%s) - started ))
echo "soak: frames $total_frames, rounds $total_rounds, highest score $best, peak memory $((peak_kib / 1024)) MiB," \
     "$runs runs, ${elapsed} s"

# The rounds the soak itself played re-simulate to what they claim, and so do the golden
# replays, with this very build (under the sanitizers when it is the sanitizer build).
for kept in last best; do
  if [ -f "$data/$kept.replay" ]; then
    if ! line=$("$binary" --verify "$data/$kept.replay" 2>&1); then
      echo "soak: the soak's $kept.replay does not re-simulate to its claim: $line" >&2
      exit 1
    fi
  fi
done
bash "$(dirname "$0")/golden-check.sh" "$binary" "$(dirname "$0")/../replay/golden"
