#!/usr/bin/env bash
# Sets up, builds and starts the game. Arguments go to the game (e.g. --scene TestTrack).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" -DPATROL_TESTS=OFF -DPATROL_BENCH=OFF
exec "${PATROL_BUILD_DIR:-$root/build}/patrol" "$@"
