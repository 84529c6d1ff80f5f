#!/bin/sh
# Screenshots of every menu screen, landscape (1280x720) and portrait (720x1280), into
# docs/screenshots/. Usage: tests/content/menus/make_screenshots.sh BUILD_DIR
set -e
build=${1:-build}
root=$(cd "$(dirname "$0")/../../.." && pwd)
out="$root/docs/screenshots"
mkdir -p "$out"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

shoot() {  # orientation width height scene script
  data=$(mktemp -d)
  printf '%s\n' "$5" | sed "s|@|$out/menus_|g; s|\.png|_$1.png|g" |
    "$build/patrol" --offscreen --width "$2" --height "$3" --data-dir "$data" --scene "$4" --script - >/dev/null
  rm -rf "$data"
}

for o in "landscape 1280 720" "portrait 720 1280"; do
  set -- $o
  shoot $1 $2 $3 Splash "frames 100
screenshot @splash.png"
  shoot $1 $2 $3 MainMenu "set TotalEarning 12450
frames 40
screenshot @mainmenu.png
press Canvas/Main/Settings
frames 20
screenshot @mainmenu_settings.png
press Canvas/Settings/Card/Close
press Canvas/Main/Exit
frames 20
screenshot @mainmenu_exit.png
press Canvas/Exit/Card/MoreGames
frames 20
screenshot @mainmenu_promotions.png
press Canvas/Promotions/Card/Close
press Canvas/Exit/Card/No
press Canvas/Main/VideoOffer
frames 20
screenshot @mainmenu_video.png
press Canvas/Video/Card/Close
press Canvas/Main/Share
frames 20
screenshot @mainmenu_share.png"
  shoot $1 $2 $3 Garage "set TotalEarning 3200
frames 60
screenshot @garage.png
press Canvas/Right
frames 2
press Canvas/Right
frames 2
press Canvas/Right
frames 60
screenshot @garage_locked.png
press Canvas/Action/Buy
frames 20
screenshot @garage_nocash.png
press Canvas/Top/FreeCash
frames 20
screenshot @garage_video.png"
  shoot $1 $2 $3 LevelSelection "set TotalEarning 12450
set LevelsCompletedMode1 10
set Unlockmode2 1
set LevelsCompletedMode2 3
set CashRewarded1 2
frames 40
screenshot @levels_modes.png
press Canvas/Modes/Mode4
frames 20
screenshot @levels_locked.png
press Canvas/Modes/Mode2
frames 20
screenshot @levels_mode2.png
set CashRewarded2 1
set Unlockmode3 1
frames 60
screenshot @levels_bonus.png
press Canvas/Levels2/Grid/Level2
frames 100
screenshot @levels_loading.png"
done
