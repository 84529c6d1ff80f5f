#!/usr/bin/env bash
# Serves the browser version (build-web/site/, or $PATROL_WEB_BUILD_DIR/site) on this machine:
# http://127.0.0.1:8080/ (a port may be given). Any static web server does; nothing is sent
# but the files.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
site="${PATROL_WEB_BUILD_DIR:-$root/build-web}/site"
port="${1:-8080}"
[ -f "$site/index.html" ] || { echo "no site in $site: run bash scripts/web/build.sh first" >&2; exit 1; }
echo "Serving $site at http://127.0.0.1:$port/"
exec python3 -m http.server --bind 127.0.0.1 --directory "$site" "$port"
