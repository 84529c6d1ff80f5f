#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each for a while on a copy of
# its corpus. Usage: scripts/fuzz.sh [seconds per target, default 20]. A crash fails the run and
# leaves its input in build-fuzz/findings/. PATROL_FUZZ_TARGETS picks some of the targets
# ("scene store", say); all five by default.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
secs="${1:-20}"
dir="${PATROL_FUZZ_DIR:-$root/build-fuzz}"
# PATROL_FUZZ_BUILT=1: the targets are already built in $PATROL_FUZZ_DIR (the sanitizer build).
if [ "${PATROL_FUZZ_BUILT:-0}" != "1" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPATROL_FUZZ=ON -DPATROL_TESTS=OFF -DPATROL_BENCH=OFF >/dev/null
  cmake --build "$dir" -j"$(nproc)" --target fuzz_scene fuzz_store fuzz_script fuzz_course fuzz_vehicles
fi
mkdir -p "$dir/findings"
status=0
for target in ${PATROL_FUZZ_TARGETS:-scene store script course vehicles}; do
  work="$(mktemp -d)"
  cp -r "$root/fuzz/corpus/$target/." "$work/"
  dict=()
  if [[ -f "$root/fuzz/$target.dict" ]]; then dict=(-dict="$root/fuzz/$target.dict"); fi
  if ! (cd "$dir/findings" && "$dir/fuzz/fuzz_$target" "$work" -max_total_time="$secs" -rss_limit_mb=4096 -timeout=20 \
        "${dict[@]}" -print_final_stats=1 >"$dir/findings/fuzz_$target.log" 2>&1); then
    echo "fuzz_$target found a failure:"; grep -aE "ERROR|SUMMARY|Test unit written" "$dir/findings/fuzz_$target.log" | head -5
    status=1
  else
    echo "fuzz_$target: ${secs}s, $(grep -aE "^stat::number_of_executed_units" "$dir/findings/fuzz_$target.log" | head -1)"
  fi
  rm -rf "$work"
done
exit $status
