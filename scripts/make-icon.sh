#!/usr/bin/env bash
# Makes the Windows program's icon from the SVG picture: one .ico with every size that Windows
# asks for at 100 % to 200 % (16 to 64 pixels) and the 256-pixel one of Explorer's large views.
# Usage: make-icon.sh PICTURE.svg ICON.ico
set -euo pipefail
picture=$1
icon=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

sizes=(16 20 24 32 40 48 64 256)
frames=()
for size in "${sizes[@]}"; do
  rsvg-convert --width "$size" --height "$size" --format png "$picture" >"$scratch/$size.png"
  frames+=("$scratch/$size.png")
done
convert "${frames[@]}" "$icon"
