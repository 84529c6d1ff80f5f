#!/usr/bin/env bash
# CPU of the idle main menu in a real window under a private X server, no script (free play):
# 10 s in view with the focus, 10 s without the focus, 10 s hidden. Prints the CPU of the
# whole process (all its threads, the GL driver's included) as a share of one core, and the
# frames drawn where the build logs them. Usage: bench/idle_windowed.sh [build dir] [runs] [display]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
runs="${2:-5}"
display="${3:-:$((90 + RANDOM % 100))}"
if [ ! -e "/tmp/.X11-unix/X${display#:}" ]; then
  Xvfb "$display" -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null || true' EXIT
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
fi
export DISPLAY="$display" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
hz=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$1/stat"; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }
declare -a shown unfocused hidden
for _ in $(seq "$runs"); do
  data="$(mktemp -d)"
  "$build/patrol" --data-dir "$data" --content-dir "${CONTENT:-$root/content}" --width 1280 --height 720 --scene MainMenu --verbose >"$data/log" 2>&1 &
  pid=$!
  win=""
  for _ in $(seq 300); do win=$(xdotool search --onlyvisible --pid "$pid" --name Patrol 2>/dev/null | head -1) && [ -n "$win" ] && break; sleep 0.1; done
  if [ -z "$win" ]; then  # no window came up: end the game, try again
    kill -TERM "$pid"; wait "$pid" || true; rm -rf "$data"; continue
  fi
  xdotool windowfocus "$win" 2>/dev/null || true
  sleep 3  # past the start-up
  measure() { local a b; a=$(cpu "$pid"); sleep 10; b=$(cpu "$pid"); echo "scale=1; ($b - $a) * 100 / $hz / 10" | bc; }
  shown+=("$(measure)")
  # The focus to the root window: the game window loses it but stays on screen.
  xdotool windowfocus "$(xwininfo -root | awk '/Window id/ {print $4}')" 2>/dev/null || true
  sleep 1
  unfocused+=("$(measure)")
  xdotool windowunmap "$win"
  sleep 1
  hidden+=("$(measure)")
  kill -TERM "$pid"; wait "$pid" || true
  grep -o 'render: [0-9]* frames drawn in [0-9]* ms' "$data/log" || true
  rm -rf "$data"
done
echo "idle main menu, % of one core over 10 s, median of $runs: in view $(printf '%s\n' "${shown[@]}" | median) (${shown[*]}), unfocused $(printf '%s\n' "${unfocused[@]}" | median) (${unfocused[*]}), hidden $(printf '%s\n' "${hidden[@]}" | median) (${hidden[*]})"
