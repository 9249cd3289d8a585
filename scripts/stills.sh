#!/usr/bin/env bash
# Makes the README's row of stills: one moment of each scene, the band alone,
# at half size. Needs a build (vyrtool, vyr.dat, system.xm) and ImageMagick.
#   scripts/stills.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
out=docs/stills
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# scene:tick — a moment that shows what each scene is about.
for moment in 1:300 2:400 3:200 4:1300 5:600 6:1000 7:1050 8:300; do
  scene=${moment%%:*} tick=${moment##*:}
  "$build/vyrtool" frame "$tick" --scene "$scene" --data "$build" -o "$tmp/s$scene.png" >/dev/null 2>&1
  convert "$tmp/s$scene.png" -crop 640x360+0+60 +repage -resize 320x180 -strip "$out/scene$scene.png"
done
ls "$out"
