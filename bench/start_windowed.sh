#!/usr/bin/env bash
# Cold start of the windowed game under a private X server: process start to the end of the
# first frame of "Splash" (the driver prints its dump line then), and the peak resident set of
# a run that stays up for 10 s in the main menu. Usage: bench/start_windowed.sh [build dir] [runs]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
runs="${2:-10}"
display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
export DISPLAY="$display" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
data="$(mktemp -d)"
run() {  # prints milliseconds to the first dump line
  python3 - "$build/patrol" "$data" "$root/content" "$1" <<'PY'
import subprocess, sys, time
exe, data, content, script = sys.argv[1:5]
t0 = time.monotonic()
p = subprocess.Popen([exe, "--data-dir", data, "--content-dir", content, "--width", "1280", "--height", "720", "--script", "-"],
                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
p.stdin.write(script.encode().decode("unicode_escape").encode()); p.stdin.close()
p.stdout.readline()
t1 = time.monotonic()
p.stdout.read(); p.wait()
print(f"{(t1 - t0) * 1000:.0f}")
PY
}
run 'frames 1\ndump\nquit\n' >/dev/null  # the first run makes the data folder
times=()
for _ in $(seq "$runs"); do times+=("$(run 'frames 1\ndump\nquit\n')"); done
sorted=$(printf '%s\n' "${times[@]}" | sort -n)
echo "windowed start to first frame (ms), $runs runs: median $(echo "$sorted" | sed -n "$(( (runs + 1) / 2 ))p"), min $(echo "$sorted" | head -1), max $(echo "$sorted" | tail -1)"
/usr/bin/time -f "%M" -o "$data/rss" "$build/patrol" --data-dir "$data" --content-dir "$root/content" --width 1280 --height 720 \
  --script - <<< $'until-scene MainMenu\nframes 600\nquit' >/dev/null 2>&1
rss=$(tail -1 "$data/rss")
echo "windowed peak RSS over 10 s of the main menu: $((rss / 1024)) MB"
rm -rf "$data"
