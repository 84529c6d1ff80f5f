#!/usr/bin/env bash
# Screenshots of the main menu, the garage, a level's HUD and the completion panel in some of
# the game's languages, landscape and portrait, into docs/screenshots/ (locale_<code>_<screen>_<shape>.png).
# Usage: tools/locale/screenshots.sh [build dir] [language setting ...]   (default: 5 7 3, German, Russian, Portuguese)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
shift || true
langs=("$@")
[ ${#langs[@]} -eq 0 ] && langs=(5 7 3)
codes=(system en es pt_BR fr de it ru tr pl id)
out="$root/docs/screenshots"
for lang in "${langs[@]}"; do
  code="${codes[$lang]}"
  for shape in landscape portrait; do
    if [ "$shape" = landscape ]; then size=(--width 1280 --height 720); else size=(--width 720 --height 1280); fi
    data="$(mktemp -d)"
    shot() { echo "screenshot $out/locale_${code}_$1_$shape.png"; }
    {
      echo "set Language $lang"
      echo "set TotalEarning 12450"
      echo "until-scene MainMenu 600"; echo "frames 40"; shot menu
      echo "call MainMenu.Play"; echo "until-scene Garage 300"; echo "frames 40"; shot garage
      echo "call VehicleSelection.Play"; echo "until-scene LevelSelection 300"
      echo "call LevelSelection.modeSelectionPanel 1"; echo "call LevelSelection.levelSelected 1"
      echo "until-scene FinalScene 600"; echo "input Vertical 1"; echo "frames 150"; shot hud
      echo "input Vertical 0"; echo "call GamePlayManager.LevelComplete"; echo "frames 90"; shot complete
      echo "quit"
    } | "$build/patrol" --offscreen "${size[@]}" --ads none --seed 3 --data-dir "$data" --script - >/dev/null
    rm -rf "$data"
  done
done
echo "written to $out"
