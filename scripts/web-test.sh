#!/usr/bin/env bash
# The page's stage of the CI (test.sh runs it unless VYR_WEB=off): installs
# emscripten and chromium from Debian (scripts/packages-web.txt), builds
# libopenmpt from Debian's source of the installed version and the page
# (scripts/web-build.sh), and runs the page in headless Chromium through
# playwright-core (web/package-lock.json pins it; no browser is downloaded)
# against the native build in build/ (built here when missing): frames,
# the whole show's digest and sound, sync with the heard sound, the keys.
# Stills and figures go to build-web/test.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
started=$SECONDS
scripts/deps.sh show web
# npm comes with Debian's nodejs package set; a machine whose node is from
# elsewhere (with its own npm) keeps that one.
command -v npm >/dev/null || scripts/deps.sh web-npm
jobs=$(nproc)

if [[ ! -x build/vyrtool || ! -f build/vyr.dat ]]; then
  cmake -S . -B build >/dev/null
  cmake --build build -j"$jobs" --target vyrtool showdata
fi
scripts/web-build.sh build-web/site
# Exactly the versions of the lock file, with their checksums; no install
# scripts run.
(cd web && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
VYR_SITE="$here/build-web/site" VYR_NATIVE="$here/build" VYR_OUT="$here/build-web/test" \
  node web/test/page_test.js
echo "web-test.sh: the page's stage took $((SECONDS - started)) s"
