#!/usr/bin/env bash
# Installs what is missing, builds Ovalith (Release) and starts it in a window.
# Arguments are passed on to the game (try --help).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
echo "play: building (Release) in build/"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target ovalith -j "$(nproc)"
exec ./build/ovalith "$@"
