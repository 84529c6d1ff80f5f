#!/usr/bin/env bash
# Sets up, builds with warnings as errors and runs the whole test suite: the unit and
# behaviour tests, then the ad and analytics tests under ThreadSanitizer and short fuzzing
# runs. PATROL_QUICK=1 skips the last two.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
export PATROL_BUILD_DIR="${PATROL_BUILD_DIR:-$root/build}"
bash "$root/scripts/build.sh" -DPATROL_WERROR=ON -DPATROL_TESTS=ON -DPATROL_BENCH=ON
export SDL_AUDIODRIVER=dummy
ctest --test-dir "$PATROL_BUILD_DIR" -j"$(nproc)" --output-on-failure --timeout 900
if [ "${PATROL_QUICK:-0}" != "1" ]; then
  # The ad networks deliver their events on their own threads: those tests run under TSan too.
  tsan="${PATROL_TSAN_BUILD_DIR:-$root/build-tsan}"
  cmake -S "$root" -B "$tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPATROL_SANITIZE=thread -DPATROL_BENCH=OFF >/dev/null
  cmake --build "$tsan" -j"$(nproc)"
  TSAN_OPTIONS=halt_on_error=1 ctest --test-dir "$tsan" -j"$(nproc)" --output-on-failure --timeout 900 -R '^(Ads|Analytics)'
  bash "$root/scripts/fuzz.sh" "${PATROL_FUZZ_SECONDS:-15}"
fi
