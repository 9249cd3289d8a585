#!/usr/bin/env bash
# Builds everything and starts the show in a window. Words after the command
# are passed to vyr (for example: ./play.sh mblur).
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)" --target vyr vyrtool showdata
cd build
exec ./vyr "$@"
