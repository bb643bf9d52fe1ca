#!/usr/bin/env bash
# Re-simulates every golden replay with the given build of the game and checks each comes out
# exactly as replay/golden/outcomes.txt says: score, frames and digest, and a match with the
# replay's own claim (--verify exits 0).
#   scripts/golden-check.sh BINARY [GOLDEN_DIR]
set -euo pipefail
binary=${1:?usage: golden-check.sh BINARY [GOLDEN_DIR]}
dir=${2:-$(dirname "$0")/../replay/golden}
checked=0
failed=0
while read -r name score frames digest; do
  case "$name" in ''|'#'*) continue ;; esac
  checked=$((checked + 1))
  if ! out=$("$binary" --verify "$dir/$name.replay" 2>&1); then
    echo "golden: $name does not re-simulate to its claim: $out" >&2
    failed=$((failed + 1))
    continue
  fi
  want="\"digest\":\"$digest\",\"frames\":$frames,\"matches\":true"
  if [[ "$out" != *"$want"* || "$out" != *"\"score\":$score,\"seed\""* ]]; then
    echo "golden: $name re-simulated to something else than score $score, $frames frames, digest $digest: $out" >&2
    failed=$((failed + 1))
  fi
done <"$dir/outcomes.txt"
if [ "$checked" -eq 0 ]; then
  echo "golden: no golden replays in $dir" >&2
  exit 1
fi
echo "golden: $((checked - failed)) of $checked golden replays re-simulated to their outcomes with $binary"
[ "$failed" -eq 0 ]
