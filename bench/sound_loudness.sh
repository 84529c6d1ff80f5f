#!/usr/bin/env bash
# Loudness of the whole mix as a player hears it: the game runs in a window under a private X
# server with the sound device written to a WAV file (the sound library's wave backend), from
# the splash through the main menu, the garage and level selection into a level the autopilot
# drives. ffmpeg's EBU R128 meter gives the integrated loudness (LUFS) and the true peak of the
# menus, of the level and of the whole run. Goal: -16 +/- 2 LUFS each, the true peak under
# -1 dBFS. Prints one line per part and exits 1 when a part misses the goal.
# Usage: bench/sound_loudness.sh [build dir] [menu seconds] [level seconds]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
menu="${2:-8}"
drive="${3:-20}"
command -v ffmpeg >/dev/null || { echo "needs ffmpeg" >&2; exit 2; }
command -v xvfb-run >/dev/null || { echo "needs xvfb-run" >&2; exit 2; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cat > "$work/alsoft.conf" <<CONF
[general]
drivers = wave
[wave]
file = $work/mix.wav
CONF
frames() { echo $(( $1 * 60 )); }
cat > "$work/script.txt" <<SCRIPT
until-scene MainMenu 600
frames $(frames "$menu")
call MainMenu.Play
until-scene Garage 100
frames $(frames "$menu")
call VehicleSelection.Play
until-scene LevelSelection 100
frames $(frames "$menu")
call LevelSelection.modeSelectionPanel 1
call LevelSelection.levelSelected 1
until-scene FinalScene 400
autopilot on
frames $(frames "$drive")
quit
SCRIPT
start=$(date +%s.%N)
ALSOFT_CONF="$work/alsoft.conf" SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x720x24" \
  "$build/patrol" --data-dir "$work/data" --width 1280 --height 720 --ads none --seed 1 --script "$work/script.txt" \
  >"$work/out.txt" 2>"$work/log.txt"
# Where the level starts in the file: the log's time of the level's load is not printed, so
# the menus are taken as the first 3 x menu seconds plus the loading screen (222 frames).
split=$(python3 -c "print($menu * 3 + 222 / 60 + 1)")
measure() {  # label, ffmpeg input options
  local label=$1
  shift
  local out
  out=$(ffmpeg -hide_banner -nostats "$@" -i "$work/mix.wav" -af ebur128=peak=true -f null - 2>&1 | tail -12)
  local lufs peak
  lufs=$(echo "$out" | awk '/I:/ {print $2}')
  peak=$(echo "$out" | awk '/Peak:/ {print $2}')
  local verdict=ok
  python3 -c "import sys; l=$lufs; p=$peak; sys.exit(0 if abs(l + 16) <= 2 and p < -1 else 1)" || verdict=MISSES
  printf '%-7s %6s LUFS integrated, true peak %6s dBFS  %s\n' "$label" "$lufs" "$peak" "$verdict"
  [ "$verdict" = ok ]
}
status=0
measure menus -t "$split" || status=1
measure level -ss "$split" || status=1
measure whole || status=1
exit $status
