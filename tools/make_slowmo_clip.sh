#!/bin/sh
# Makes the slow-motion overlay clip, content/Resources/Comp 1_4.mp4: three seconds at
# 60 frames a second (180 frames) of long light streaks drifting slowly across a dark blue
# field, motion-blurred, fading in and out. Everything comes from FFmpeg's own generators
# (lavfi); the output is H.264 (main profile, yuv420p) so every Android decoder plays it.
#
#   tools/make_slowmo_clip.sh [OUTPUT]
#
# The game draws it over the camera image at half opacity from frame 100 on.
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-"$here/content/Resources/Comp 1_4.mp4"}
mkdir -p "$(dirname "$out")"

W=640
H=360
FPS=60
DUR=3

# Per band of 4 rows: h0 picks whether the band carries a streak, h1 its speed and trail
# length, h2 its phase. d is the distance behind the streak's head, in pixels; the streak is
# bright at its head and fades along its trail.
hash='st(0, floor(Y/4)); st(1, 0.5+0.5*sin(ld(0)*12.9898)*43758.5453 - floor(0.5+0.5*sin(ld(0)*12.9898)*43758.5453)); st(2, sin(ld(0)*78.233)*12345.678 - floor(sin(ld(0)*78.233)*12345.678)); st(3, sin(ld(0)*39.425)*24634.633 - floor(sin(ld(0)*39.425)*24634.633))'
streak='st(4, mod(1800*ld(3) + T*(120+360*ld(2)) - X + 4000, 1600)); st(5, gt(ld(1), 0.66) * exp(-ld(4)/(120+320*ld(2))) * (0.6 + 0.6*ld(2)))'
# Dark navy field, lighter towards the middle, so the half-opaque overlay tints the scene.
field='(1 - 0.55*hypot((X-W/2)/(W/2), (Y-H/2)/(H/2)))'

ffmpeg -hide_banner -loglevel error -y \
  -f lavfi -i "nullsrc=s=${W}x${H}:r=${FPS}:d=${DUR}" \
  -filter_complex "format=gbrp,
       geq=r='${hash}; ${streak}; 255*min(1, 0.05*${field} + 1.1*ld(5)*ld(5) + 0.3*ld(5))':g='${hash}; ${streak}; 255*min(1, 0.09*${field} + 1.1*ld(5)*ld(5) + 0.6*ld(5))':b='${hash}; ${streak}; 255*min(1, 0.26*${field} + 1.4*ld(5))',
       gblur=sigma=5:sigmaV=1.5,
       split[sharp][wide]; [wide]gblur=sigma=14:sigmaV=6[glow]; [sharp][glow]blend=all_mode=screen,
       tmix=frames=6:weights='1 2 3 4 5 6',
       eq=contrast=1.15:brightness=0.02,
       vignette=PI/4,
       fade=t=in:st=0:d=0.3,
       fade=t=out:st=2.5:d=0.5,
       format=yuv420p" \
  -c:v libx264 -profile:v main -preset veryslow -crf 26 -g 60 -bf 2 -movflags +faststart -an \
  "$out"

bytes=$(wc -c < "$out")
echo "wrote $out ($bytes bytes)"
