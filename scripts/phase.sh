# Sourced by the test scripts: `phase NAME` prints NAME with the minutes and seconds since the
# first script of the run started, so a slow CI run shows which step took the time.
export PATROL_RUN_START="${PATROL_RUN_START:-$(date +%s)}"
phase() {
  local t=$(( $(date +%s) - PATROL_RUN_START ))
  printf '== %s (at %dm%02ds)\n' "$1" $((t / 60)) $((t % 60))
}
