#!/usr/bin/env bash
# Draws the program's icon (a red shield with a check mark) at the usual sizes and packs them into
# velmora-tarsk.ico. Needs ImageMagick.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
convert -size 256x256 xc:none \
  -fill '#E8233F' -stroke '#FF4D6A' -strokewidth 10 \
  -draw "path 'M 128,16 L 224,52 L 224,124 C 224,186 182,224 128,244 C 74,224 32,186 32,124 L 32,52 Z'" \
  -fill none -stroke '#EEF1F8' -strokewidth 22 -draw "stroke-linecap round stroke-linejoin round polyline 82,128 116,162 176,96" \
  "$tmp/icon-256.png"
for s in 16 24 32 48 64 128; do convert "$tmp/icon-256.png" -resize ${s}x${s} "$tmp/icon-$s.png"; done
convert "$tmp/icon-16.png" "$tmp/icon-24.png" "$tmp/icon-32.png" "$tmp/icon-48.png" "$tmp/icon-64.png" \
  "$tmp/icon-128.png" "$tmp/icon-256.png" -depth 8 velmora-tarsk.ico
