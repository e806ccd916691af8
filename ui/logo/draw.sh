#!/usr/bin/env bash
# Draws the logo: a red shield with a white "V" chevron, a light sheen that sweeps across it and a
# gold spark that circles it once per loop; 48 frames of 50 ms on a transparent 192x192 canvas,
# assembled into ui/logo.webp by img2webp. The page shows it as a 40x40 circle, so everything
# stays inside the inscribed circle.
# Needs ImageMagick's convert and img2webp (Debian packages imagemagick and webp).
# Usage: bash ui/logo/draw.sh [output.webp]   (default: ui/logo.webp beside this folder)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-"$here/../logo.webp"}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

size=192
frames=48
sweep=18   # frames in which the sheen crosses the shield
orbit=84   # radius of the spark's circle around the centre

shield="M 96,14 L 162,37 L 162,90 C 162,132 134,162 96,178 C 58,162 30,132 30,90 L 30,37 Z"
inner="M 96,29 L 149,47 L 149,90 C 149,124 127,149 96,162 C 65,149 43,124 43,90 L 43,47 Z"
chevron="M 64,72 L 96,130 L 128,72"
round="stroke-linecap round stroke-linejoin round"

# The shield's outline as a mask; its body a vertical red gradient cut to that mask, with a darker
# inner field and a thin light rim.
convert -size ${size}x${size} xc:black -fill white -draw "path '$shield'" "$work/mask.png"
convert -size ${size}x${size} gradient:'#FF5C77-#C81A35' "$work/mask.png" \
  -alpha off -compose CopyOpacity -composite \
  -fill '#B3162F' -stroke 'rgba(255,255,255,0.5)' -strokewidth 3 -draw "path '$inner'" \
  "$work/base.png"
# The chevron with a soft shadow, drawn on top of the sheen.
convert -size ${size}x${size} xc:none \
  -fill none -stroke 'rgba(0,0,0,0.3)' -strokewidth 20 -draw "$round path '$chevron'" -blur 0x3 \
  -fill none -stroke white -strokewidth 16 -draw "$round path '$chevron'" \
  "$work/mark.png"

args=(-loop 0 -min_size)
for ((i = 0; i < frames; i++)); do
  frame=$(printf '%s/f%02d.png' "$work" "$i")
  layers=("$work/base.png")
  if ((i < sweep)); then
    # A soft diagonal band from the left of the shield to its right, kept only where the shield is.
    x=$((-40 + i * 290 / (sweep - 1)))
    convert -size ${size}x${size} xc:none \
      -fill 'rgba(255,255,255,0.5)' -draw "polygon $x,0 $((x + 30)),0 $((x - 24)),$size $((x - 54)),$size" \
      -blur 0x5 \( "$work/mask.png" -alpha copy \) -compose DstIn -composite "$work/band$i.png"
    layers+=("$work/band$i.png")
  fi
  layers+=("$work/mark.png")
  # The spark and two fading dots behind it, clockwise from the top.
  spark=()
  for t in 0 1 2; do
    read -r sx sy < <(awk -v i="$i" -v t="$t" -v n="$frames" -v r="$orbit" 'BEGIN {
      a = 6.2831853 * (i - t * 0.6) / n - 1.5707963
      printf "%.1f %.1f\n", 96 + r * cos(a), 96 + r * sin(a) }')
    radius=$(awk -v t="$t" 'BEGIN { printf "%.1f", 5.5 - t * 1.5 }')
    alpha=$(awk -v t="$t" 'BEGIN { printf "%.2f", 1 - t * 0.35 }')
    spark+=(-fill "rgba(255,201,77,$alpha)" -draw "circle $sx,$sy $(awk -v x="$sx" -v r="$radius" 'BEGIN { print x + r }'),$sy")
  done
  convert -size ${size}x${size} xc:none -stroke none "${spark[@]}" "$work/spark$i.png"
  layers+=("$work/spark$i.png")
  convert "${layers[@]}" -background none -compose Over -layers flatten "$frame"
  args+=(-d 50 -lossy -q 70 -m 6 "$frame")
done

img2webp "${args[@]}" -o "$out" >/dev/null
echo "wrote $out ($(stat -c %s "$out") bytes, $frames frames)"
