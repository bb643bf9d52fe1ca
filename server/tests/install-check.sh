#!/usr/bin/env bash
# Installs only the score service (component "server") under a scratch prefix and checks that
# what a deployment needs is there, and that the installed worker re-simulates a golden replay
# to its outcome with nothing of the game's assets beside it.
set -euo pipefail
build=$1
prefix=$2
golden=$3
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" --component server >/dev/null
for f in bin/ovalith-server bin/ovalith-verifier lib/systemd/system/ovalith-server.service \
         share/doc/ovalith-server/examples/ovalith-redis.conf share/doc/ovalith-server/openapi.yaml; do
  [[ -f "$prefix/$f" ]] || { echo "server-install-check: $f is not installed" >&2; exit 1; }
done
[[ ! -e "$prefix/bin/ovalith" ]] || { echo "server-install-check: the game came with the server component" >&2; exit 1; }
for hardening in NoNewPrivileges=yes ProtectSystem=strict User=ovalith-server; do
  grep -q "^$hardening" "$prefix/lib/systemd/system/ovalith-server.service" ||
    { echo "server-install-check: the unit lacks $hardening" >&2; exit 1; }
done
"$prefix/bin/ovalith-server" --version | grep -q '^ovalith-server ' || { echo "server-install-check: no version" >&2; exit 1; }
# The worker's protocol: the length (4 bytes, little-endian), the bytes; one JSON line back.
replay="$golden/perfect-minute.replay"
size=$(stat -c %s "$replay")
header=$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((size & 255)) $(((size >> 8) & 255)) $(((size >> 16) & 255)) $(((size >> 24) & 255)))
answer=$(cd / && { printf "$header"; cat "$replay"; } | "$prefix/bin/ovalith-verifier")
case "$answer" in
  *'"matches":true'*'"score":41'*) ;;
  *) echo "server-install-check: the installed worker answered: $answer" >&2; exit 1 ;;
esac
rm -rf "$prefix"
echo "server-install-check: installed and re-simulated from $prefix"
