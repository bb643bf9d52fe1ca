#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Ovalith need,
# only those that are missing, with one apt-get update first when something is.
# With --fuzz, also what scripts/fuzz.sh needs.
# (chromium is for the browser test, brotli and librsvg2-bin make the page's precompressed files
# and icons; scripts/web.sh installs emscripten when it first runs; libagg-dev is the rasteriser
# the game fills its shapes with, libcairo2-dev only what the benchmark compares it with. The
# score service: cpp-httplib, hiredis and OpenSSL to build it; Redis and its Sentinel for its
# tests and scripts/server.sh, which start their own on free loopback ports, never the system's.
# The game's online board reaches the service through the same cpp-httplib and OpenSSL.)
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config clang
  libsdl2-dev libsdl2-mixer-dev libsdl2-ttf-dev libsdl2-image-dev
  libglm-dev nlohmann-json3-dev libcli11-dev
  libvorbis-dev
  libagg-dev libcairo2-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core
  xvfb xauth
  python3
  dpkg-dev desktop-file-utils appstream fonttools
  chromium
  libcpp-httplib-dev libhiredis-dev libssl-dev openssl redis-server redis-sentinel redis-tools
  brotli librsvg2-bin
)
# scripts/fuzz.sh alone needs clang and its libFuzzer and sanitizer runtimes.
if [ "${1:-}" = "--fuzz" ]; then
  PACKAGES+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
 echo "setup: done"
