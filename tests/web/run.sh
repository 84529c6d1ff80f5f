#!/usr/bin/env bash
# The browser version's tests (tests/web/run.js) on the site built by scripts/web/build.sh:
# installs the pinned DevTools driver from the lockfile, then runs every case in headless
# Chromium. Usage: bash tests/web/run.sh [SITE] [run.js options]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
site="$(realpath -m "${1:-${PATROL_WEB_BUILD_DIR:-$here/../../build-web}/site}")"
shift || true
cd "$here"
if [ ! -d node_modules/puppeteer-core ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
exec node run.js --site "$site" "$@"
