#!/usr/bin/env bash
# Builds Ovalith for the web browser (WebAssembly through emscripten, drawing with SDL's WebGL
# renderer) and serves the page on 127.0.0.1.
#
#   scripts/web.sh               build, then serve on a free port and say the address to open
#   scripts/web.sh --build-only  build only; the last line printed is the folder of the page
#                                (index.html and the ovalith.js, .wasm and .data it loads)
#   scripts/web.sh --port N      serve on port N
#   --native-build DIR           the native build that makes the sounds (default build/)
#   --web-build DIR              the browser build's folder (default build-web/)
#   --with-today                 also build the page as it first was, to measure against (the
#                                music preloaded with the rest, nothing precompressed), in
#                                page-today/ beside the page
#
# It installs what is missing first (the native build's packages, emscripten, and chromium for
# the browser test), builds the sounds with the native synthesiser in the native build, the SDL2
# libraries for WebAssembly once per machine (scripts/web-deps.sh), and the game.
set -euo pipefail

say() { echo "web: $*" >&2; }
die() { echo "web: $*" >&2; exit 1; }

BUILD_ONLY=0
TODAY=0
PORT=""
NATIVE=""
WEB=""
while [ $# -gt 0 ]; do
  case "$1" in
    --build-only) BUILD_ONLY=1 ;;
    --with-today) TODAY=1 ;;
    --port)
      [ $# -ge 2 ] || die "--port wants a number"
      PORT="$2"
      shift
      ;;
    --native-build | --web-build)
      [ $# -ge 2 ] && [ -n "$2" ] || die "$1 wants a folder"
      if [ "$1" = --native-build ]; then NATIVE="$2"; else WEB="$2"; fi
      shift
      ;;
    -h | --help)
      sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    *) die "unknown option '$1' (try --help)" ;;
  esac
  shift
done
if [ -n "$PORT" ] && ! [[ "$PORT" =~ ^[0-9]{1,5}$ ]]; then die "--port wants a number, got '$PORT'"; fi

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
NATIVE="$(realpath -m "${NATIVE:-build}")"
WEB="$(realpath -m "${WEB:-build-web}")"
JOBS="${WEB_JOBS:-2}"
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
missing=()
for p in emscripten chromium; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  say "installing ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
bash scripts/setup.sh >&2

start=$SECONDS
# The sounds come from our own synthesiser, a native program: build it and them in build/.
if [ ! -f "$NATIVE/CMakeCache.txt" ]; then
  say "configuring the native build in $NATIVE (for the sounds)"
  nice -n 10 cmake -S . -B "$NATIVE" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
say "making the sounds and fonts (native build, target ovalith_assets)"
nice -n 10 cmake --build "$NATIVE" -j "$JOBS" --target ovalith_assets >/dev/null

DEPS="$(bash scripts/web-deps.sh | tail -n 1)"
[ -f "$DEPS/.complete" ] || die "scripts/web-deps.sh did not finish its libraries"

say "configuring the browser build in $WEB"
nice -n 10 emcmake cmake -S . -B "$WEB" -DCMAKE_BUILD_TYPE=Release -DOVALITH_WEB_DEPS="$DEPS" \
  -DOVALITH_WEB_ASSETS="$NATIVE/assets" -DOVALITH_BUILD_TESTS=OFF -DOVALITH_BUILD_BENCH=OFF >/dev/null
say "building the game for the browser (emscripten, $JOBS jobs)"
targets=(--target ovalith)
if [ "$TODAY" -eq 1 ]; then targets+=(ovalith_today); fi
nice -n 10 cmake --build "$WEB" -j "$JOBS" "${targets[@]}" >"$WEB/build.log" 2>&1 || {
  tail -n 40 "$WEB/build.log" >&2
  die "the browser build failed; the whole log is $WEB/build.log"
}
PAGE="$WEB/page"
for f in index.html ovalith.js ovalith.wasm ovalith.data sw.js manifest.webmanifest; do
  [ -f "$PAGE/$f" ] || die "the build made no $PAGE/$f"
done
[ -f "$PAGE-sizes.txt" ] || die "the build wrote no $PAGE-sizes.txt"
# The sizes the build wrote (the README quotes them): each file, and what goes over the wire
# when the browser takes brotli or gzip ("-": sent as it is).
say "built in $((SECONDS - start)) s; bytes, brotli bytes, gzip bytes:"
awk '{printf "web:   %-24s %9s %9s %9s\n", $1, $2, $3, $4}' "$PAGE-sizes.txt" >&2

if [ "$BUILD_ONLY" -eq 1 ]; then
  echo "$PAGE"
  exit 0
fi
exec python3 "$ROOT/scripts/web-serve.py" "$PAGE" ${PORT:+"$PORT"}
