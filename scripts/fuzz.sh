#!/usr/bin/env bash
# Fuzzes every reader of outside input with libFuzzer (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer), each for the given number of seconds (default 60).
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# The targets are the names in OVALITH_FUZZ_TARGETS in fuzz/CMakeLists.txt. Each starts from its
# seed corpus in fuzz/corpus/<name>/ and keeps what it finds in build-fuzz/corpus/<name>/, so the
# repository's corpus stays small; a crash, a leak, a hang of over 5 s or a failed check is
# written to build-fuzz/artifacts/ and stops the script with exit status 1.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
case "$seconds" in ''|*[!0-9]*|0) echo "fuzz: SECONDS wants a whole number above 0, got '$seconds'" >&2; exit 2 ;; esac
shift || true

bash scripts/setup.sh --fuzz
mapfile -t all < <(sed -nE 's/^set\(OVALITH_FUZZ_TARGETS (.*)\)$/\1/p' fuzz/CMakeLists.txt | tr ' ' '\n')
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then targets=("${all[@]}"); fi
for t in "${targets[@]}"; do
  if ! printf '%s\n' "${all[@]}" | grep -qx "$t"; then
    echo "fuzz: no target '$t' (there are: ${all[*]})" >&2
    exit 2
  fi
done

echo "fuzz: building with clang and libFuzzer in build-fuzz/"
# clang 14 cannot assemble a coroutine under the indirect-call check (-fsanitize=function), so
# that one check of UndefinedBehaviorSanitizer is left out.
flags="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize=function -fno-sanitize-recover=all -fno-omit-frame-pointer -g"
nice -n 10 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="$flags -Wno-unknown-warning-option" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" -DOVALITH_FUZZ=ON \
  -DOVALITH_BUILD_TESTS=OFF -DOVALITH_BUILD_BENCH=OFF >/dev/null
nice -n 10 cmake --build build-fuzz -j 2 --target "${targets[@]/#/fuzz_}" >/dev/null

mkdir -p build-fuzz/artifacts
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
for t in "${targets[@]}"; do
  corpus="build-fuzz/corpus/$t"
  mkdir -p "$corpus"
  echo "fuzz: $t for $seconds s"
  if ! nice -n 10 "build-fuzz/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
       -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$t-" "$corpus" "fuzz/corpus/$t" \
       >"build-fuzz/$t.log" 2>&1; then
    grep -m3 -E "ERROR|fuzz check failed|runtime error|SUMMARY" "build-fuzz/$t.log" >&2 || tail -n5 "build-fuzz/$t.log" >&2
    echo "fuzz: $t failed; the input is in build-fuzz/artifacts/, the log in build-fuzz/$t.log" >&2
    exit 1
  fi
  runs=$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+)/\1/p' "build-fuzz/$t.log")
  echo "fuzz: $t: ${runs:-?} inputs in $seconds s, no crash, leak, hang or failed check; corpus $(ls "$corpus" | wc -l) files"
done
