#!/usr/bin/env bash
# Installs what Patrol needs to build, play and test on Debian 12 (apt-get; sudo when not root).
set -euo pipefail
PACKAGES=(
  build-essential cmake pkg-config git python3 fonttools
  libsdl2-dev libsdl2-ttf-dev fonts-dejavu-core
  libgl-dev libegl-dev libgles-dev libgl1-mesa-dri libegl-mesa0 libglm-dev
  libbullet-dev libsqlite3-dev nlohmann-json3-dev libcli11-dev
  libopenal-dev libavformat-dev libavcodec-dev libswscale-dev libavutil-dev ffmpeg
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool imagemagick strace
  clang libclang-rt-dev
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
