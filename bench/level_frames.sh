#!/usr/bin/env bash
# Whole-frame times of a level driven by the autopilot in a real 1280x720 window under a
# private X server (or --offscreen with OFFSCREEN=1): the level is opened from its button, the
# autopilot drives for SECONDS of game time, and the dump's render timing (every frame finished
# on the GPU) gives p50, p95, frames over 33 ms and the triangles of the last frame. It also
# prints the CPU time the whole process spent per frame of the drive (all threads: ours and
# llvmpipe's vertex and fill threads, from /proc/PID/stat at the two dumps): on a loaded
# machine a frame's wall time measures the share of the cores the process gets, its CPU time
# the work, so that is the steadier figure to compare two builds by.
# SCALE=auto (or a share such as 0.75) draws the 3D view as windowed play does, at a resolution
# chosen from the frame time; the default draws it at full size. WIDTH and HEIGHT set the window
# (1280x720 by default).
# Usage: bench/level_frames.sh [build dir] [mode] [level] [seconds] [display]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
mode="${2:-5}"
level="${3:-10}"
seconds="${4:-60}"
display="${5:-:$((90 + RANDOM % 100))}"
args=()
[ -n "${SCALE:-}" ] && args+=(--view-scale "$SCALE")
if [ "${OFFSCREEN:-0}" = 1 ]; then
  args+=(--offscreen)
elif [ ! -e "/tmp/.X11-unix/X${display#:}" ]; then
  Xvfb "$display" -screen 0 2000x1200x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null || true' EXIT
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
fi
export DISPLAY="$display" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
data="$(mktemp -d)"
trap 'rm -rf "$data"; [ -n "${xvfb:-}" ] && kill $xvfb 2>/dev/null || true' EXIT
{
  [ "$mode" -gt 1 ] && echo "set Unlockmode$mode 1"
  echo "set LevelsCompletedMode$mode 9"
  echo "frames 2"
  echo "call LevelSelection.modeSelectionPanel $mode"
  echo "call LevelSelection.levelSelected $level"
  echo "until-scene FinalScene 600"
  echo "autopilot on"
  echo "frames 30"
  echo "dump"  # the timing starts again after each dump: the drive alone is measured
  echo "seconds $seconds"
  echo "dump"
  echo "quit"
} >"$data/script"
python3 - "$build/patrol" "${args[@]}" --render-timing --data-dir "$data" --content-dir "${CONTENT:-$root/content}" \
  --width "${WIDTH:-1280}" --height "${HEIGHT:-720}" --scene LevelSelection --seed 1 --script "$data/script" <<'PY'
import json, os, subprocess, sys
tick = os.sysconf("SC_CLK_TCK")
p = subprocess.Popen(sys.argv[1:], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
def cpu():
    f = open(f"/proc/{p.pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(f[11]) + int(f[12])) / tick  # utime, stime of all threads
marks = []
for line in p.stdout:
    if line.startswith("{"):
        marks.append((cpu(), json.loads(line)))
p.wait()
(c0, _), (c1, d) = marks[0], marks[-1]
r = d["render"]
w, o = r["wholeFrameMs"], r["ourFrameMs"]
print(f"p50 {w['p50']:.2f} ms  p95 {w['p95']:.2f} ms  over33 {r['framesOver33ms']} of {r['frames']}  triangles {r['triangles']}  "
      f"draws {r['drawCalls']}  viewScale {r.get('viewScale', 1)}  ourCpu p50 {o['p50']:.2f}  cpu/frame {1000 * (c1 - c0) / r['frames']:.1f} ms")
PY
