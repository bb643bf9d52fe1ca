#!/usr/bin/env bash
# The browser test: builds the game for the browser (scripts/web.sh --build-only, with the
# WebAssembly libraries cached per machine), then plays it in Debian's headless chromium through
# playwright-core (web/test/smoke.mjs): Play tapped with a real pointer event, the board and the
# arc on a screenshot, a few drops, the best score back after a reload, sharing, the social
# link, and the exit prompt's Quit, the page installable and offline, the sound on a real touch,
# six window shapes. The game's state is read through the page's state dump. Then it times the
# first frame on an emulated slow link against the page as it first was (web/test/firstframe.mjs,
# which reports and asserts nothing).
#
#   scripts/web-test.sh [--native-build DIR] [--web-build DIR] [--online]
#
# --online runs web/test/online.mjs instead (the CTest test web_online): the page's fetch
# transport, its hidden text field, a new version of the page waiting for the next launch, and,
# once the page has the online client, the online board against Redis and ovalith-server from
# the native build, started on free loopback ports and stopped after.
#
# OVALITH_CHROMIUM names the browser to drive (default: chromium on PATH). The test's node
# modules come from web/test/package-lock.json (npm ci) when web/test/node_modules is missing;
# no browser is ever downloaded. Screenshots go to the web build's folder, under test-shots/.
set -euo pipefail

say() { echo "web-test: $*" >&2; }
die() { echo "web-test: $*" >&2; exit 1; }

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
NATIVE="$ROOT/build"
WEB="$ROOT/build-web"
ONLINE=0
while [ $# -gt 0 ]; do
  case "$1" in
    --online) ONLINE=1 ;;
    --native-build | --web-build)
      [ $# -ge 2 ] && [ -n "$2" ] || die "$1 wants a folder"
      if [ "$1" = --native-build ]; then NATIVE="$2"; else WEB="$2"; fi
      shift
      ;;
    -h | --help)
      sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    *) die "unknown option '$1' (try --help)" ;;
  esac
  shift
done

NATIVE="$(realpath -m "$NATIVE")"
WEB="$(realpath -m "$WEB")"
start=$SECONDS
TODAY=(--with-today)
if [ "$ONLINE" -eq 1 ]; then TODAY=(); fi
PAGE="$(bash "$ROOT/scripts/web.sh" --build-only "${TODAY[@]}" --native-build "$NATIVE" --web-build "$WEB" | tail -n 1)"
[ -f "$PAGE/index.html" ] || die "scripts/web.sh made no page"
say "page built in $((SECONDS - start)) s: $PAGE"

CHROMIUM="${OVALITH_CHROMIUM:-$(command -v chromium || true)}"
[ -n "$CHROMIUM" ] && [ -x "$CHROMIUM" ] || die "no chromium to drive (install Debian's chromium, or set OVALITH_CHROMIUM)"
command -v node >/dev/null || die "no node to run the test with"

TEST_DIR="$ROOT/web/test"
if [ ! -d "$TEST_DIR/node_modules/playwright-core" ]; then
  command -v npm >/dev/null || die "no npm to install the test's node modules with"
  say "installing the test's node modules (npm ci, from package-lock.json)"
  (cd "$TEST_DIR" && npm ci --no-audit --no-fund --loglevel=error) >&2
fi

if [ "$ONLINE" -eq 1 ]; then
  say "the page online, in $("$CHROMIUM" --version 2>/dev/null | head -n 1)"
  exec env OVALITH_CHROMIUM="$CHROMIUM" node "$TEST_DIR/online.mjs" "$PAGE" "$NATIVE"
fi
say "playing it in $("$CHROMIUM" --version 2>/dev/null | head -n 1)"
status=0
env OVALITH_CHROMIUM="$CHROMIUM" OVALITH_SHOTS="$WEB/test-shots" OVALITH_NATIVE_GAME="$NATIVE/ovalith" \
  node "$TEST_DIR/smoke.mjs" "$PAGE" || status=$?
say "the first frame on a slow link, against the page as it first was"
env OVALITH_CHROMIUM="$CHROMIUM" node "$TEST_DIR/firstframe.mjs" "$PAGE" "$(dirname "$PAGE")/page-today" || status=$?
exit "$status"
