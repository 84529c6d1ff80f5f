#!/usr/bin/env bash
# Sanitizer runs: the monkey and the engine tests under AddressSanitizer + UBSan, the ad and
# thread tests under ThreadSanitizer. Usage: scripts/sanitize.sh [monkey events, default 20000].
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
events="${1:-20000}"
export SDL_AUDIODRIVER=dummy
asan="$root/build-asan"
cmake -S "$root" -B "$asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPATROL_SANITIZE=address -DPATROL_BENCH=OFF >/dev/null
cmake --build "$asan" -j"$(nproc)"
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
for seed in 1 2 3 4; do
  data="$(mktemp -d)"
  "$asan/patrol" --headless --ads manual --monkey $((events / 4)) --seed "$seed" --data-dir "$data" 2>"$data/log" || {
    tail -20 "$data/log"; exit 1; }
  rm -rf "$data"
done
ctest --test-dir "$asan" -j"$(nproc)" --output-on-failure --timeout 900 -R "^(Engine|SceneFiles|Store|Boot|LoadingScreen|FirstScene|Gameplay|MainMenu|LevelSelection|Garage|Ads|Physics|Vehicle0/AutopilotLevel.*/0$)"
# The sound device tests open GL offscreen; Mesa's software rasteriser is not TSan-clean, so they stay out.
tsan="$root/build-tsan"
cmake -S "$root" -B "$tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPATROL_SANITIZE=thread -DPATROL_BENCH=OFF >/dev/null
cmake --build "$tsan" -j"$(nproc)"
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
ctest --test-dir "$tsan" -j"$(nproc)" --output-on-failure --timeout 900 -R "^(Ads|Analytics|VideoPlayer|AudioSynth|AudioMix)"
