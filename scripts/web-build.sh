#!/usr/bin/env bash
# Builds the page: a static site in OUT (default build-web/site) that any
# static web server can host from its folder: index.html, page.js,
# audio-worklet.js, vyr.js, vyr.wasm, vyr.dat and system.xm. The show's data
# come from the native build's mkdata (build/, made here when missing);
# libopenmpt is built for the page from Debian's source (web-openmpt.sh).
# Needs emscripten (scripts/packages-web.txt). scripts/web-serve.sh serves it.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$(realpath -m "${1:-$here/build-web/site}")"
jobs=$(nproc)
# Debian's emscripten: its own prebuilt library cache (FROZEN_CACHE), and its
# JavaScript tools find Debian's acorn only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs
command -v emcmake >/dev/null || { echo "web-build.sh: emscripten is not installed (scripts/deps.sh web)" >&2; exit 1; }

if [[ ! -f "$here/build/vyr.dat" || ! -f "$here/build/system.xm" ]]; then
  cmake -S "$here" -B "$here/build" >/dev/null
  cmake --build "$here/build" -j"$jobs" --target showdata
fi
"$here/scripts/web-openmpt.sh" "$here/build-web/openmpt"
emcmake cmake -S "$here/web" -B "$here/build-web/show" -DVYR_OPENMPT="$here/build-web/openmpt" >/dev/null
cmake --build "$here/build-web/show" -j"$jobs"

# The site, written beside itself and put in place whole.
mkdir -p "$(dirname "$out")"
rm -rf "$out.tmp"
mkdir "$out.tmp"
cp "$here/web/index.html" "$here/web/page.js" "$here/web/audio-worklet.js" "$here/web/page.css" "$out.tmp/"
cp "$here/build-web/show/vyr.js" "$here/build-web/show/vyr.wasm" "$out.tmp/"
cp "$here/build/vyr.dat" "$here/build/system.xm" "$out.tmp/"
rm -rf "$out.old"
[[ -e "$out" ]] && mv "$out" "$out.old"
mv "$out.tmp" "$out"
rm -rf "$out.old"
wasm=$(stat -c %s "$out/vyr.wasm")
gz=$(gzip -9 -c "$out/vyr.wasm" | wc -c)
echo "web-build.sh: the site is in $out (vyr.wasm $wasm bytes, $gz gzipped)"
