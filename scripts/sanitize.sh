#!/usr/bin/env bash
# Sanitizer runs. One clang Debug build (asserts on, the standard library's own checks on, so an
# index past a vector's end stops the test; no inlining of the game's own code) with
# AddressSanitizer + UBSan and the libFuzzer targets: short fuzzing runs and the monkey side by
# side, then a set of behaviour tests. Then the ad, analytics, sound and video tests under
# ThreadSanitizer, built from their own test files only.
# Both builds batch the game's sources into a few translation units each (unity build) and keep
# line tables only for debug information: about 40% less compile time, same reports.
# Usage: scripts/sanitize.sh [monkey events, default 20000]; PATROL_FUZZ_SECONDS (default 15,
# 0 skips fuzzing).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/phase.sh"
events="${1:-20000}"
export SDL_AUDIODRIVER=dummy
jobs="$(nproc)"
unity=(-DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=8)

phase "ASan + UBSan Debug build"
asan="${PATROL_ASAN_DIR:-$root/build-asan}"
CC=clang CXX=clang++ cmake -S "$root" -B "$asan" -DCMAKE_BUILD_TYPE=Debug "${unity[@]}" \
  -DCMAKE_CXX_FLAGS_DEBUG="-gline-tables-only -O1 -fno-inline -D_GLIBCXX_ASSERTIONS" -DCMAKE_C_FLAGS_DEBUG="-gline-tables-only -O1" \
  -DPATROL_SANITIZE=address -DPATROL_FUZZ=ON -DPATROL_BENCH=OFF -DPATROL_TESTS=ON >/dev/null
cmake --build "$asan" -j"$jobs" --target patrol patrol_content patrol_tests \
  fuzz_scene fuzz_store fuzz_script fuzz_course fuzz_vehicles

export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
phase "fuzzing and the monkey"
# The fuzzers and the four monkey seeds share one pool of jobs, as many at once as there are cores.
monkey() {
  local seed="$1" data
  data="$(mktemp -d)"
  if "$asan/patrol" --headless --ads manual --monkey $((events / 4)) --seed "$seed" --data-dir "$data" \
       >"$data/out" 2>"$data/log"; then
    echo "monkey seed $seed: $(cat "$data/out")"; rm -rf "$data"
  else
    echo "monkey seed $seed failed:"; cat "$data/out"; tail -20 "$data/log"; rm -rf "$data"; return 1
  fi
}
fuzz() {
  PATROL_FUZZ_DIR="$asan" PATROL_FUZZ_BUILT=1 PATROL_FUZZ_TARGETS="$1" \
    bash "$root/scripts/fuzz.sh" "${PATROL_FUZZ_SECONDS:-15}"
}
export -f monkey fuzz
export asan events root
{
  if [ "${PATROL_FUZZ_SECONDS:-15}" != "0" ]; then
    printf 'fuzz %s\n' scene store script course vehicles
  fi
  printf 'monkey %s\n' 1 2 3 4
} | xargs -P "$jobs" -L 1 bash -c '"$0" "$1"'

phase "ASan + UBSan behaviour tests"
# The key screens' reference images too: a second compiler drawing a different picture from the
# same seed (random draws in a call's arguments, worked out in the compiler's own order) shows there.
# The fuzzers' regression inputs as well, so a number that once did not fit its field is read
# under UBSan every run.
ctest --test-dir "$asan" -j"$jobs" --output-on-failure --timeout 900 -R "^(Engine|SceneFiles|Store|Boot|LoadingScreen|FirstScene|Gameplay|MainMenu|LevelSelection|Garage|Ads|Physics|UiFixture|FuzzRegressions|RenderOffscreen.KeyScreens|Vehicle0/AutopilotLevel.*/0$)"

# Tests that open GL offscreen (the sound device tests, the video end screen read off the drawn
# frame) stay out: Mesa's software rasteriser and its loader are not TSan-clean.
phase "ThreadSanitizer build"
tsan="${PATROL_TSAN_DIR:-$root/build-tsan}"
cmake -S "$root" -B "$tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${unity[@]}" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -DPATROL_SANITIZE=thread -DPATROL_BENCH=OFF -DPATROL_TESTS=ON -DPATROL_TEST_FILES="^(ads|analytics|audio|video)_" >/dev/null
cmake --build "$tsan" -j"$jobs" --target patrol patrol_content patrol_tests
phase "ThreadSanitizer tests"
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
ctest --test-dir "$tsan" -j"$jobs" --output-on-failure --timeout 900 -R "^(Ads|Analytics|VideoPlayer|AudioSynth|AudioMix)" \
  -E "AWatchedVideoEndsOnVideoComplete"
phase "sanitizer runs done"
