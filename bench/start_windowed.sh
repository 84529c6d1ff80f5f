#!/usr/bin/env bash
# Cold start of the windowed game (1280x720) under a private X server, free play from "Splash":
#   - process start to the first picture on screen that is not black, read back from the X
#     server by bench/first_frame_watch.c (built here with cc);
#   - process start to the end of the first frame of "Splash" (the driver's first dump line);
#   - peak resident set of the first 10 s (from "Splash" into the main menu).
# Medians of RUNS. Usage: bench/start_windowed.sh [build dir] [runs] [display]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
runs="${2:-10}"
display="${3:-:$((90 + RANDOM % 100))}"
work="$(mktemp -d)"
trap 'rm -rf "$work"; [ -n "${xvfb:-}" ] && kill $xvfb 2>/dev/null || true' EXIT
if [ ! -e "/tmp/.X11-unix/X${display#:}" ]; then
  Xvfb "$display" -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
fi
export DISPLAY="$display" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
cc -O2 -o "$work/watch" "$root/bench/first_frame_watch.c" -lX11
data="$work/data"
mkdir -p "$data"
game=("$build/patrol" --data-dir "$data" --content-dir "${CONTENT:-$root/content}" --width 1280 --height 720)
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }
first_dump() {  # milliseconds to the first dump line
  python3 - "$@" <<'PY'
import subprocess, sys, time
t0 = time.monotonic()
p = subprocess.Popen(sys.argv[1:] + ["--script", "-"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
p.stdin.write(b"frames 1\ndump\nquit\n"); p.stdin.close()
p.stdout.readline()
t1 = time.monotonic()
p.stdout.read(); p.wait()
print(f"{(t1 - t0) * 1000:.0f}")
PY
}
first_dump "${game[@]}" >/dev/null  # the first run makes the data folder
lit=(); drawn=(); rss=()
for _ in $(seq "$runs"); do
  lit+=("$("$work/watch" "${game[@]}" 2>/dev/null)")
  drawn+=("$(first_dump "${game[@]}")")
  /usr/bin/time -f "%M" -o "$work/rss" timeout -s TERM 10 "${game[@]}" >/dev/null 2>&1 || true
  rss+=("$(( $(tail -1 "$work/rss") / 1024 ))")
done
echo "windowed start, medians of $runs: first non-black picture $(printf '%s\n' "${lit[@]}" | median) ms (${lit[*]}); end of the first frame of Splash $(printf '%s\n' "${drawn[@]}" | median) ms (${drawn[*]}); peak RSS of the first 10 s $(printf '%s\n' "${rss[@]}" | median) MB (${rss[*]})"
