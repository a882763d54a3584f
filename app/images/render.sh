#!/bin/sh
# Re-renders the committed PNGs from their SVG sources. Run it after
# changing an SVG, look at the results, and commit both.
set -eu
cd "$(dirname "$0")"
for name in allow ask block; do
  rsvg-convert --width 16 --height 16 --output "$name-16.png" "$name.svg"
done
for size in 16 24 48; do
  rsvg-convert --width "$size" --height "$size" --output "icon-$size.png" icon.svg
done
