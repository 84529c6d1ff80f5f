#!/usr/bin/env bash
# The heaviest level (mode 5, level 10; or MODE LEVEL) driven by the autopilot headless, as
# the whole process: game seconds from the start of the process to the level's completion
# over the wall seconds of the same stretch (start-up, menus, loading screen and the drive).
# Medians of RUNS. Usage: bench/headless_level.sh [build dir] [runs] [mode] [level]
# The reader takes from each dump only the game time and the completion latch, so that the game
# never waits on it: a dump of the gameplay scene is about 340 kB, and parsing each one whole in
# Python held the game's writes back by a few milliseconds a dump, as much as the game's own frames.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
runs="${2:-5}"
mode="${3:-5}"
level="${4:-10}"
results=()
for _ in $(seq "$runs"); do
  data="$(mktemp -d)"
  results+=("$(python3 - "$build/patrol" "$data" "${CONTENT:-$root/content}" "$mode" "$level" <<'PY'
import re, subprocess, sys, time
exe, data, content, mode, level = sys.argv[1:6]
script = (f"set Unlockmode{mode} 1\n" if int(mode) > 1 else "") + f"set LevelsCompletedMode{mode} 9\nframes 2\n" \
         f"call LevelSelection.modeSelectionPanel {mode}\ncall LevelSelection.levelSelected {level}\nuntil-scene FinalScene 600\nautopilot on\n" \
         + "seconds 10\ndump\n" * 40 + "quit\n"
t0 = time.monotonic()
p = subprocess.Popen([exe, "--headless", "--seed", "1", "--data-dir", data, "--content-dir", content, "--scene", "LevelSelection", "--script", "-"],
                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
p.stdin.write(script.encode()); p.stdin.close()
out = "none"
# The top level's keys are in name order: its game time is the member just before "timeScale".
game_time = re.compile(rb',"time":([-0-9.eE+]+),"timeScale":')
for line in p.stdout:
    if b'"GamePlayManager.isLevelComplete":true' in line:
        out = f"{float(game_time.findall(line)[-1]) / (time.monotonic() - t0):.0f}"
        break
p.kill(); p.wait()
print(out)
PY
)")
  rm -rf "$data"
done
echo "mode $mode level $level headless, autopilot, whole process, game s per wall s, median of $runs: $(printf '%s\n' "${results[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}') (${results[*]})"
