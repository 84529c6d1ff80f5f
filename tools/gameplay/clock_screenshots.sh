#!/bin/sh
# Screenshots of the level clock, the completion panel's stars and record, the level grid and
# mode cards with their stars, the ghost car and its switch, landscape (1280x720) and portrait
# (720x1280), into docs/screenshots/clock_*.png. Usage: tools/gameplay/clock_screenshots.sh BUILD_DIR
set -e
build=${1:-build}
root=$(cd "$(dirname "$0")/../.." && pwd)
out="$root/docs/screenshots"
mkdir -p "$out"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

play() {  # width height data scene script
  printf '%s\n' "$5" | "$build/patrol" --offscreen --width "$1" --height "$2" --data-dir "$3" --scene "$4" --script - >/dev/null 2>&1
}

for o in "landscape 1280 720 25 12" "portrait 720 1280 12 6"; do
  set -- $o
  o=$1 w=$2 h=$3 left=$4 back=$5
  data=$(mktemp -d)
  level="static LevelSelection.modeValue 1
static LevelSelection.mode1lvlno 4"
  # A first finish (the record to beat, and the ghost), then a faster one: a new record.
  play $w $h "$data" FinalScene "$level
input key:w 1
frames 40
input key:w 0
frames 40
input key:w 1
frames 200
zone Courses/Mode1Level4/Finish
call GamePlayManager.LevelComplete"
  play $w $h "$data" FinalScene "$level
input key:w 1
frames 200
screenshot $out/clock_hud_$o.png
frames 30
zone Courses/Mode1Level4/Finish
frames 420
screenshot $out/clock_complete_$o.png"
  # The ghost (the faster run) ahead, the player a lane to the left.
  play $w $h "$data" FinalScene "$level
frames 30
input key:w 1
input key:a 1
frames $left
input key:a 0
input key:d 1
frames $back
input key:d 0
frames 140
screenshot $out/clock_ghost_$o.png"
  rm -rf "$data"
  data=$(mktemp -d)
  records="set LevelsCompletedMode1 5"
  n=1
  for r in "3 41230" "2 52870" "1 64010" "3 58400" "2 71990"; do
    set -- $r
    records="$records
set StarsMode1Level$n $1
set BestTimeMsMode1Level$n $2"
    n=$((n + 1))
  done
  play $w $h "$data" LevelSelection "$records
frames 30
screenshot $out/clock_modes_$o.png
call LevelSelection.modeSelectionPanel 1
frames 40
screenshot $out/clock_grid_$o.png"
  play $w $h "$data" MainMenu "frames 40
press Canvas/Main/Settings
frames 20
screenshot $out/clock_settings_$o.png"
  rm -rf "$data"
done
