#!/usr/bin/env bash
# Screenshots of each mode at 1280x720 (offscreen): the first level of modes 1 to 4 and the
# heaviest level (mode 5, level 10), each after 8 s of autopilot with seed 1, so two builds
# can be compared picture for picture (ImageMagick: compare -metric AE a.png b.png diff.png).
# Usage: bench/mode_shots.sh [build dir] [output dir]   (writes perf_modeN_1280x720.png)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
out="${2:-.}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
for mode in 1 2 3 4 5; do
  level=1
  [ "$mode" = 5 ] && level=10
  data="$(mktemp -d)"
  {
    [ "$mode" -gt 1 ] && echo "set Unlockmode$mode 1"
    echo "set LevelsCompletedMode$mode 9"
    echo "frames 2"
    echo "call LevelSelection.modeSelectionPanel $mode"
    echo "call LevelSelection.levelSelected $level"
    echo "until-scene FinalScene 600"
    echo "autopilot on"
    echo "seconds 8"
    echo "screenshot $out/perf_mode${mode}_1280x720.png"
    echo "quit"
  } >"$data/script"
  "$build/patrol" --offscreen --data-dir "$data" --content-dir "${CONTENT:-$root/content}" --width 1280 --height 720 \
    --scene LevelSelection --seed 1 --script "$data/script" >/dev/null 2>&1
  rm -rf "$data"
  echo "$out/perf_mode${mode}_1280x720.png"
done
