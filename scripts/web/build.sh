#!/usr/bin/env bash
# Sets up and builds the browser version on Debian 12: emscripten and Chromium from Debian
# (apt-get; sudo when not root), the libraries from Debian's source packages (scripts/web/libs.sh,
# cached outside the checkout), then the game into build-web/site/ (or $PATROL_WEB_BUILD_DIR/site),
# a folder any static web server can serve: bash scripts/web/serve.sh serves it locally.
# Extra arguments go to the game's cmake.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
PACKAGES=(emscripten chromium nodejs node-acorn fonts-dejavu-core dpkg-dev tcl cmake make python3)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# emscripten's tools run on the system's node, which finds Debian's acorn only here.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
jobs="-j${PATROL_WEB_JOBS:-$(nproc)}"
prefix="$(bash "$root/scripts/web/libs.sh" "$jobs" | tail -1)"
dir="${PATROL_WEB_BUILD_DIR:-$root/build-web}"
emcmake cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DPATROL_WEB_PREFIX="$prefix" \
  -DPATROL_TESTS=OFF -DPATROL_BENCH=OFF "$@" >/dev/null
cmake --build "$dir" "$jobs"
echo "The browser version is in $dir/site/ (bash scripts/web/serve.sh serves it)"
