#!/usr/bin/env bash
# Installs the build under a scratch prefix and checks what an application needs: the program
# plays headless from there (finding its assets relative to itself), and the
# desktop entry and AppStream data are where desktops look and are valid.
set -euo pipefail
build=$1
prefix=$2
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/ovalith lib/ovalith/ovalith-http.so share/ovalith/deployment.json share/ovalith/Fonts/DejaVuSans.ttf \
         share/ovalith/Sound/Timer.wav share/ovalith/Sound/Vorla_menu_music.ogg \
         share/applications/com.ovalith.Ovalith.desktop \
         share/icons/hicolor/scalable/apps/com.ovalith.Ovalith.svg \
         share/metainfo/com.ovalith.Ovalith.metainfo.xml; do
  [[ -f "$prefix/$f" ]] || { echo "install-check: $f is not installed" >&2; exit 1; }
done
# The program looks for its assets only relative to itself, so this run plays from the prefix.
work=$(mktemp -d)
"$prefix/bin/ovalith" --headless --seed 1 --frames 120 --autoplay --data-dir "$work/data" \
  --cache-dir "$work/cache" --dump-state "$work/dump.json" --screenshot "$work/shot.png"
grep -q '"playing"' "$work/dump.json" || { echo "install-check: no state dump" >&2; exit 1; }
[[ -s "$work/shot.png" ]] || { echo "install-check: no screenshot" >&2; exit 1; }
rm -rf "$work"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/com.ovalith.Ovalith.desktop"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/com.ovalith.Ovalith.metainfo.xml" >/dev/null
fi
echo "install-check: installed and played from $prefix"
