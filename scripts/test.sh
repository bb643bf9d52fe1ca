#!/usr/bin/env bash
# Installs what is missing, builds Ovalith with its tests and benchmarks, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
echo "test: building (Release) in build/"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)"
echo "test: running the tests"
ctest --test-dir build --output-on-failure -j "$(nproc)"
