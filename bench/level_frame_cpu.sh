#!/usr/bin/env bash
# CPU time the whole process spends on one frame of a level driven by the autopilot in a real
# 1280x720 window (all threads: ours and llvmpipe's vertex and fill threads), next to the
# whole-frame times. On a loaded machine the wall time of a frame measures the share of the
# cores the process gets; the CPU time per frame measures the work, so it is the steadier
# figure to compare two builds by. Same drive as level_frames.sh: the level opened from its
# button, 30 settling frames, then SECONDS of autopilot between two dumps; the CPU time of
# the process (/proc/PID/stat, user + system) is read at each dump.
# Usage: bench/level_frame_cpu.sh [build dir] [mode] [level] [seconds] [display]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
mode="${2:-5}"
level="${3:-10}"
seconds="${4:-10}"
display="${5:-:$((90 + RANDOM % 100))}"
if [ ! -e "/tmp/.X11-unix/X${display#:}" ]; then
  Xvfb "$display" -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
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
  echo "dump"
  echo "seconds $seconds"
  echo "dump"
  echo "quit"
} >"$data/script"
python3 - "$build/patrol" --render-timing --data-dir "$data" --content-dir "${CONTENT:-$root/content}" --width 1280 --height 720 \
  --scene LevelSelection --seed 1 --script "$data/script" <<'PY'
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
w = r["wholeFrameMs"]
print(f"cpu/frame {1000 * (c1 - c0) / r['frames']:.1f} ms  p50 {w['p50']:.2f} ms  p95 {w['p95']:.2f} ms  frames {r['frames']}  triangles {r['triangles']}")
PY
