#!/usr/bin/env bash
# Serves the page built by scripts/web-build.sh on http://127.0.0.1:PORT/
# (default 8000) for trying it; any static web server can host the folder.
# Only this machine can reach it. Ctrl+C stops it.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
port="${1:-8000}"
site="${2:-$here/build-web/site}"
[[ "$port" =~ ^[0-9]{1,5}$ ]] || { echo "web-serve.sh: $port is not a port number" >&2; exit 2; }
[[ -f "$site/index.html" ]] || { echo "web-serve.sh: no page in $site (run scripts/web-build.sh first)" >&2; exit 1; }
echo "The page: http://127.0.0.1:$port/"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$site"
