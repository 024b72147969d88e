#!/bin/sh
# SPDX-License-Identifier: ISC
# The settings window drawn whole after the user moved its sliders, as Wine's user32 and comctl32
# draw it on a virtual X server: the group box's top edge, on which the rate slider sits, is one
# unbroken line across the window's width in the picture settings_picture.sh takes after the
# moves (the rate slider redrawn after its move and after losing the focus erased it once).
#   settings_drawing_test.sh BIN_FOLDER
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$here/settings_picture.sh" "$1" "$work" >/dev/null
picture=$work/settings-window-english-moved.png
[ -s "$picture" ] || { echo "FAIL: no picture" >&2; exit 1; }
width=$(identify -format '%w' "$picture")
# One column near the left, inside the frame and beside every control: the first pixel from the
# top that is not the background is the edge's top row.
column=$(convert "$picture" -crop "1x20+12+0" +repage txt:- | sed -n 's/^0,\([0-9]*\):.* \(#[0-9A-F]*\) .*/\1 \2/p')
background=$(printf '%s\n' "$column" | head -n 1 | cut -d' ' -f2)
edge_row=$(printf '%s\n' "$column" | awk -v bg="$background" '$2 != bg { print $1; exit }')
[ -n "$edge_row" ] || { echo "FAIL: no top edge found" >&2; exit 1; }
edge=$(printf '%s\n' "$column" | awk -v row="$edge_row" '$1 == row { print $2 }')
# That row from 12 pixels in to 12 before the right end: all of it the edge's colour.
span=$((width - 24))
broken=$(convert "$picture" -crop "${span}x1+12+$edge_row" +repage txt:- |
  sed -n 's/^\([0-9]*\),0:.* \(#[0-9A-F]*\) .*/\1 \2/p' | awk -v edge="$edge" '$2 != edge' | wc -l)
if [ "$broken" -ne 0 ]; then
  echo "FAIL: the group box's top edge (row $edge_row, $edge) is broken in $broken of $span pixels" >&2
  exit 1
fi
echo "the group box's top edge (row $edge_row) is whole across $span pixels after the moves"
