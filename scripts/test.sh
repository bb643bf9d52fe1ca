#!/usr/bin/env bash
# Installs what is missing, builds Ovalith with its tests and benchmarks (Release), and runs every
# test. A build/ folder configured otherwise (a developer's Debug build) is left alone: the
# Release build then goes to build-release/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

dir=build
if [ -f build/CMakeCache.txt ]; then
  type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' build/CMakeCache.txt)
  if [ "$type" != "Release" ]; then
    dir=build-release
    echo "test: build/ is a ${type:-default} build; building Release in $dir/ instead"
  fi
fi

echo "test: configuring (Release) in $dir/"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release >"$log" 2>&1; then
  cat "$log"
  echo "test: configuring failed" >&2
  exit 1
fi
echo "test: building in $dir/"
cmake --build "$dir" -j "$(nproc)"
echo "test: running the tests"
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"

# The golden replays must re-simulate to the same bits with clang as with g++.
if command -v clang++ >/dev/null 2>&1; then
  echo "test: building the game with clang in build-clang/ for the golden replays"
  if CC=clang CXX=clang++ cmake -S . -B build-clang -DCMAKE_BUILD_TYPE=Release -DOVALITH_BUILD_TESTS=OFF \
       -DOVALITH_BUILD_BENCH=OFF >"$log" 2>&1 && cmake --build build-clang -j "$(nproc)" --target ovalith >"$log" 2>&1; then
    bash scripts/golden-check.sh build-clang/ovalith
  else
    cat "$log"
    echo "test: the clang build failed" >&2
    exit 1
  fi
fi
