#!/usr/bin/env bash
# Builds the libraries the browser build links (SDL2, SDL2_ttf with FreeType, SDL2_mixer,
# SDL2_image) for WebAssembly from Debian's own source packages. emscripten's "ports" would
# download them from elsewhere; these come through apt like everything else.
#
# The results are built once and kept in
#   ${XDG_CACHE_HOME:-$HOME/.cache}/ovalith/web-deps/<key>
# where the key names the emscripten version, and a digest of the Debian source versions and
# of this script's recipe. A second build, or a CI run on the same machine, reuses them.
#
# Usage: scripts/web-deps.sh
# The last line printed is the folder that holds include/, lib/ and lib/cmake/.
set -euo pipefail

say() { echo "web-deps: $*" >&2; }
die() { echo "web-deps: $*" >&2; exit 1; }

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

# Source packages, in build order. Each is built with only what the game uses.
SOURCES=(libsdl2 freetype libsdl2-ttf libsdl2-mixer libsdl2-image)

# --- tools ------------------------------------------------------------------------------------
ensure_packages() {
  local missing=()
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  say "installing ${missing[*]}"
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

ensure_packages emscripten dpkg-dev cmake make xz-utils

# --- Debian's source packages -----------------------------------------------------------------
# apt-get source needs deb-src entries; add ones that mirror the binary entries of the deb822
# file if there are none yet.
DEB822=/etc/apt/sources.list.d/debian.sources
SRC_LIST=/etc/apt/sources.list.d/ovalith-deb-src.sources
has_deb_src() {
  grep -rqsE '^(deb-src[[:space:]]|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/
}
if ! has_deb_src; then
  [ -f "$DEB822" ] || die "no deb-src entries and no $DEB822 to mirror; add deb-src lines for Debian by hand"
  say "adding deb-src entries mirroring $DEB822 in $SRC_LIST"
  sed -E 's/^Types:[[:space:]]*deb[[:space:]]*$/Types: deb-src/' "$DEB822" | $SUDO tee "$SRC_LIST" >/dev/null
  say "apt-get update (source lists)"
  $SUDO apt-get update -qq
elif ! apt-cache showsrc libsdl2 2>/dev/null | grep -q '^Version:'; then
  say "apt-get update (source lists are not read yet)"
  $SUDO apt-get update -qq
fi

source_version() {
  apt-cache showsrc --only-source "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -V | tail -n 1
}

declare -A VERSION
for s in "${SOURCES[@]}"; do
  VERSION[$s]="$(source_version "$s")"
  [ -n "${VERSION[$s]}" ] || die "apt knows no source package '$s'"
done

# emscripten's JavaScript optimiser needs Debian's node modules.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
EMSCRIPTEN_VERSION="$(emcc -dumpversion 2>/dev/null | head -n 1)"
[ -n "$EMSCRIPTEN_VERSION" ] || die "emcc does not report its version"

# --- cache key ----------------------------------------------------------------------------------
SCRIPT_PATH="$(readlink -f "${BASH_SOURCE[0]}")"
key_input() {
  echo "emscripten $EMSCRIPTEN_VERSION"
  for s in "${SOURCES[@]}"; do echo "$s ${VERSION[$s]}"; done
  # The recipe below is part of the key: change a flag and the libraries are rebuilt.
  sed -n '/^# --- recipe/,$p' "$SCRIPT_PATH"
}
DIGEST="$(key_input | sha256sum | cut -c1-16)"
KEY="emscripten-${EMSCRIPTEN_VERSION}-${DIGEST}"
CACHE_ROOT="${XDG_CACHE_HOME:-$HOME/.cache}/ovalith/web-deps"
PREFIX="$CACHE_ROOT/$KEY"

if [ -f "$PREFIX/.complete" ]; then
  say "cached: $PREFIX"
  echo "$PREFIX"
  exit 0
fi

# Two builds at once (a developer and CI on one machine) take turns; the second finds the cache.
mkdir -p "$CACHE_ROOT"
exec 9>"$CACHE_ROOT/$KEY.lock"
if ! flock -n 9; then
  say "another run is building $KEY; waiting for it"
  flock 9
fi
if [ -f "$PREFIX/.complete" ]; then
  say "cached: $PREFIX"
  echo "$PREFIX"
  exit 0
fi

WORK="$CACHE_ROOT/work"
BUILD="$WORK/build/$KEY"
# Installed straight into its final place (the CMake and pkg-config files name it); only the
# .complete mark at the end makes it count, so a broken run is simply built again.
STAGE="$PREFIX"
JOBS="${WEB_DEPS_JOBS:-2}"
rm -rf "$STAGE"
mkdir -p "$WORK" "$STAGE"
say "building into $PREFIX (sources and build folders in $WORK, $JOBS jobs)"

# Fetches (once) and unpacks a source package; prints its folder.
fetch_source() {
  local name="$1" version="${VERSION[$1]}"
  local dir="$WORK/src/$name-$version"
  if [ ! -f "$dir/.unpacked" ]; then
    say "apt-get source $name=$version"
    rm -rf "$dir"
    mkdir -p "$dir"
    (cd "$dir" && apt-get source -qq --only-source "$name=$version" >/dev/null 2>"$dir/fetch.log") \
      || { cat "$dir/fetch.log" >&2; die "apt-get source $name failed"; }
    touch "$dir/.unpacked"
  fi
  # The unpacked tree is the one folder beside the downloaded .dsc and tarballs.
  find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n 1
}

# Runs a long step with its output in a log, saying what it is and where the log is.
step() {
  local what="$1" log="$2"
  shift 2
  say "$what (log: $log)"
  local start=$SECONDS
  if ! "$@" >"$log" 2>&1; then
    tail -n 30 "$log" >&2
    die "$what failed; the whole log is $log"
  fi
  say "  done in $((SECONDS - start)) s"
}

cmake_build() {
  local name="$1" src="$2"
  shift 2
  local build="$BUILD/$name"
  rm -rf "$build"
  step "configuring $name" "$BUILD/$name.configure.log" \
    emcmake cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$STAGE" \
    -DCMAKE_FIND_ROOT_PATH="$STAGE" -DCMAKE_PREFIX_PATH="$STAGE" -DBUILD_SHARED_LIBS=OFF "$@"
  step "building $name" "$BUILD/$name.build.log" nice -n 10 cmake --build "$build" -j "$JOBS"
  step "installing $name" "$BUILD/$name.install.log" cmake --install "$build"
}

mkdir -p "$BUILD"

# --- recipe -------------------------------------------------------------------------------------
# The folders of this cache (sources, build trees, the prefix) are mapped out of what the
# libraries keep (their __FILE__ texts and debug paths): a page built against them is the same
# whichever cache folder built them.
OPT_FLAGS="-O2 -ffile-prefix-map=$WORK=/ovalith-web-deps/work -ffile-prefix-map=$STAGE=/ovalith-web-deps/prefix"

# SDL2: video through emscripten's WebGL renderer, audio, events, timers and files; no threads,
# and none of the game pads, rumble, sensors, battery or locale that the game never asks for.
src="$(fetch_source libsdl2)"
cmake_build SDL2 "$src" -DCMAKE_C_FLAGS="$OPT_FLAGS" \
  -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF -DSDL_THREADS=OFF \
  -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF -DSDL_LOCALE=OFF \
  -DSDL_DISKAUDIO=OFF

# FreeType for SDL2_ttf: plain TrueType fonts, no compressed or colour-bitmap fonts.
src="$(fetch_source freetype)"
cmake_build freetype "$src" -DCMAKE_C_FLAGS="$OPT_FLAGS" \
  -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON \
  -DFT_DISABLE_BROTLI=ON

SDL2_CMAKE="$STAGE/lib/cmake/SDL2"

src="$(fetch_source libsdl2-ttf)"
cmake_build SDL2_ttf "$src" -DCMAKE_C_FLAGS="$OPT_FLAGS" -DSDL2_DIR="$SDL2_CMAKE" \
  -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF \
  -DFREETYPE_LIBRARY="$STAGE/lib/libfreetype.a" -DFREETYPE_INCLUDE_DIRS="$STAGE/include/freetype2"

src="$(fetch_source libsdl2-mixer)"
cmake_build SDL2_mixer "$src" -DCMAKE_C_FLAGS="$OPT_FLAGS" -DSDL2_DIR="$SDL2_CMAKE" \
  -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_WAVE=ON \
  -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF \
  -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_CMD=OFF

src="$(fetch_source libsdl2-image)"
cmake_build SDL2_image "$src" -DCMAKE_C_FLAGS="$OPT_FLAGS" -DSDL2_DIR="$SDL2_CMAKE" \
  -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_DEPS_SHARED=OFF \
  -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_JPG=ON \
  -DSDL2IMAGE_PNG_SAVE=ON -DSDL2IMAGE_JPG_SAVE=ON \
  -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_BMP=OFF -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_LBM=OFF \
  -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_SVG=OFF -DSDL2IMAGE_TGA=OFF \
  -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF

{
  key_input | sed '/^# --- recipe/,$d'
  echo "built $(date -u +%Y-%m-%dT%H:%M:%SZ)"
} >"$STAGE/versions.txt"
touch "$STAGE/.complete"
# The build trees are not needed again (a change of recipe is a new key); their logs stay.
find "$BUILD" -mindepth 1 -maxdepth 1 -type d -exec rm -rf {} +
say "built: $PREFIX"
echo "$PREFIX"
