#!/usr/bin/env bash
# Checks that the page builds the same wherever it is built: two clean browser builds of the
# same sources, from two different folders, against two different dependency cache folders
# (ours, scripts/web-deps.sh's, and emscripten's own), must give byte-for-byte identical page
# files (index.html, the script, the WebAssembly, the data, the manifest, the icons, the
# service worker and the precompressed copies).
#
#   scripts/web-repro.sh [--native-build DIR] [--work DIR]
#
# The sources are the tracked files of this checkout, as they are. The second cache folders
# are copies of the first (hard links where the file system allows), under other names: the
# WebAssembly libraries are built once per machine, and their own build maps their folders out
# too. The sounds come from the native build (default build/). The work folder (default: a
# fresh one under /tmp, removed afterwards) holds both builds. Slow: two full browser builds.
set -euo pipefail

say() { echo "web-repro: $*" >&2; }
die() { echo "web-repro: $*" >&2; exit 1; }

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
NATIVE="$ROOT/build"
WORK=""
while [ $# -gt 0 ]; do
  case "$1" in
    --native-build | --work)
      [ $# -ge 2 ] && [ -n "$2" ] || die "$1 wants a folder"
      if [ "$1" = --native-build ]; then NATIVE="$2"; else WORK="$2"; fi
      shift
      ;;
    -h | --help)
      sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    *) die "unknown option '$1' (try --help)" ;;
  esac
  shift
done
NATIVE="$(realpath -m "$NATIVE")"
JOBS="${WEB_JOBS:-2}"
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
command -v emcc >/dev/null || die "no emcc; scripts/web.sh installs emscripten"

if [ -z "$WORK" ]; then
  WORK="$(mktemp -d /tmp/ovalith-web-repro.XXXXXX)"
  trap 'rm -rf "$WORK"' EXIT
else
  WORK="$(realpath -m "$WORK")"
  rm -rf "$WORK"
  mkdir -p "$WORK"
fi

# The sounds and fonts, and the WebAssembly libraries, as the everyday build makes them.
start=$SECONDS
[ -f "$NATIVE/CMakeCache.txt" ] || die "no native build in $NATIVE (scripts/web.sh makes one)"
nice -n 10 cmake --build "$NATIVE" -j "$JOBS" --target ovalith_assets >/dev/null
DEPS="$(bash "$ROOT/scripts/web-deps.sh" | tail -n 1)"
[ -f "$DEPS/.complete" ] || die "scripts/web-deps.sh did not finish its libraries"
DEPS_ROOT="$(dirname "$DEPS")"
EM_CACHE_FIRST="${EM_CACHE:-$(em-config CACHE)}"
[ -d "$EM_CACHE_FIRST" ] || die "emscripten's cache $EM_CACHE_FIRST is not a folder"

copy() { cp -al "$1" "$2" 2>/dev/null || { rm -rf "$2"; cp -a "$1" "$2"; }; }

# One clean build: SOURCES in its own folder, the given cache folders; its page in OUT.
build() {
  local name="$1" src="$2" deps="$3" em_cache="$4" assets="$5"
  mkdir -p "$src"
  (cd "$ROOT" && git ls-files -z | tar --null -T - -cf -) | tar -xf - -C "$src"
  say "$name: configuring in $src/build (libraries in $deps, emscripten's cache in $em_cache)"
  EM_CACHE="$em_cache" nice -n 10 emcmake cmake -S "$src" -B "$src/build" -DCMAKE_BUILD_TYPE=Release \
    -DOVALITH_WEB_DEPS="$deps" -DOVALITH_WEB_ASSETS="$assets" -DOVALITH_BUILD_TESTS=OFF -DOVALITH_BUILD_BENCH=OFF \
    >"$WORK/$name.log" 2>&1 || { tail -n 30 "$WORK/$name.log" >&2; die "$name: configuring failed"; }
  say "$name: building ($JOBS jobs)"
  EM_CACHE="$em_cache" nice -n 10 cmake --build "$src/build" -j "$JOBS" --target ovalith >>"$WORK/$name.log" 2>&1 \
    || { tail -n 30 "$WORK/$name.log" >&2; die "$name: the build failed; the log is $WORK/$name.log"; }
}

# The second: other folders all round, the caches copied under other names.
mkdir -p "$WORK/second/elsewhere/cache/ovalith/web-deps"
copy "$DEPS" "$WORK/second/elsewhere/cache/ovalith/web-deps/libraries"
copy "$EM_CACHE_FIRST" "$WORK/second/elsewhere/emscripten-cache"
cp -a "$NATIVE/assets" "$WORK/second/assets-copy"
build first "$WORK/first/ovalith" "$DEPS" "$EM_CACHE_FIRST" "$NATIVE/assets"
build second "$WORK/second/elsewhere/src" "$WORK/second/elsewhere/cache/ovalith/web-deps/libraries" \
  "$WORK/second/elsewhere/emscripten-cache" "$WORK/second/assets-copy"

A="$WORK/first/ovalith/build/page"
B="$WORK/second/elsewhere/src/build/page"
say "both built in $((SECONDS - start)) s; comparing $A and $B"
# A copied cache holds the same libraries as the first, so the names of the folders they were
# built in are looked for too: none of the builder's folders may be in any page file.
leaks=0
for folder in "$ROOT" "$NATIVE" "$DEPS_ROOT" "$WORK" "$EM_CACHE_FIRST"; do
  if found="$(grep -rlF -- "$folder" "$A" "$B")"; then
    say "the folder $folder is named in: $(echo $found)"
    leaks=1
  fi
done
if [ "$leaks" -eq 0 ] && diff -r "$A" "$B" >"$WORK/diff.txt" 2>&1 && cmp -s "$A-sizes.txt" "$B-sizes.txt"; then
  count="$(find "$A" -type f | wc -l)"
  say "the two builds gave the same $count page files, byte for byte:"
  awk '{printf "web-repro:   %-24s %9s %9s %9s\n", $1, $2, $3, $4}' "$A-sizes.txt" >&2
  rm -rf "$WORK/first" "$WORK/second"
  exit 0
fi
cat "$WORK/diff.txt" >&2
# Where they differ, the texts of each that the other lacks (a folder's name, as a rule).
for f in $(cd "$A" && find . -type f); do
  if ! cmp -s "$A/$f" "$B/$f"; then
    say "$f differs; texts only in the first build:"
    diff <(strings -n 8 "$A/$f" | sort -u) <(strings -n 8 "$B/$f" 2>/dev/null | sort -u) | grep '^<' | head -n 10 >&2 || true
  fi
done
die "the two builds differ"
