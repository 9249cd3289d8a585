#!/usr/bin/env bash
# Makes the README's animated preview, docs/preview.gif: a few seconds of the
# show recorded by vyrtool capture, the band alone at half size, 20 frames a
# second. Needs a build (vyrtool, vyr.dat, system.xm) and ffmpeg.
#   scripts/preview.sh [BUILD_DIR] [FROM_TICK] [FRAMES]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
from=${2:-5400} frames=${3:-240}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$build/vyrtool" capture --png-dir "$tmp" --from "$from" --frames "$frames" --data "$build" >/dev/null
# 60 frames a second become 20; one palette for the whole clip.
ffmpeg -loglevel error -y -framerate 60 -pattern_type glob -i "$tmp/frame*.png" \
  -vf "fps=20,crop=640:360:0:60,scale=320:180:flags=area,split[a][b];[a]palettegen=stats_mode=diff[p];[b][p]paletteuse=dither=bayer:bayer_scale=3" \
  docs/preview.gif
ls -l docs/preview.gif
