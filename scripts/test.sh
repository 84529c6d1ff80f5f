#!/usr/bin/env bash
# Sets up, builds with warnings as errors and runs the whole test suite: the unit and
# behaviour tests, then (scripts/sanitize.sh) a clang Debug build with AddressSanitizer + UBSan
# for short fuzzing runs, the monkey and a set of behaviour tests, and the threaded tests (ad
# networks, analytics, sound, video) under ThreadSanitizer; between them the browser version is
# built (scripts/web/build.sh). PATROL_QUICK=1 runs the main suite and the browser build only.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/phase.sh"
phase "setup"
bash "$root/scripts/setup.sh"
export PATROL_BUILD_DIR="${PATROL_BUILD_DIR:-$root/build}"
phase "build"
# Optimised as a player gets it, with the asserts left on so the whole suite checks them, and
# line tables only for debug information (backtraces keep file and line; a quarter less compile).
# The test binary is linked with link-time optimisation, where g++ checks the one-definition
# rule across files: two different types of one name in two files fail the build.
bash "$root/scripts/build.sh" -DPATROL_WERROR=ON -DPATROL_TESTS=ON -DPATROL_BENCH=ON -DPATROL_ODR_CHECK=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1"
export SDL_AUDIODRIVER=dummy
phase "test suite"
ctest --test-dir "$PATROL_BUILD_DIR" -j"$(nproc)" --output-on-failure --timeout 900
if [ "${PATROL_WEB:-1}" != "0" ]; then
  # The browser version (scripts/web/build.sh): its libraries come from a cache kept between
  # runs where the machine keeps one; PATROL_WEB=0 leaves the phase out.
  phase "browser build"
  bash "$root/scripts/web/build.sh" -DPATROL_WERROR=ON
fi
if [ "${PATROL_QUICK:-0}" != "1" ]; then
  bash "$root/scripts/sanitize.sh" "${PATROL_MONKEY_EVENTS:-20000}"
fi
phase "all passed"
