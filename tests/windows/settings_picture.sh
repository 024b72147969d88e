#!/bin/sh
# SPDX-License-Identifier: ISC
# Pictures of the settings window as Wine's user32 and comctl32 draw it, on a virtual X server:
# the plug-in's own dialog (as it opens, and after the user moved two sliders) and the one of the
# German language module, as PNG files.
#   settings_picture.sh BIN_FOLDER OUTPUT_FOLDER
# BIN_FOLDER holds the Windows build (Plugin.dll, languages/German.dll, settings_picture.exe).
set -eu
bin=$(cd "$1" && pwd)
out=$2
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
trap 'WINEPREFIX=$work/prefix wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
export WINEPREFIX=$work/prefix WINEARCH=win32 WINEDEBUG=-all
mkdir -p "$WINEPREFIX"

shoot() {  # NAME [moved]: one picture, with whatever Language.ini the prefix has now
  rm -f "$work/ready" "$work/done"
  wine "$bin/settings_picture.exe" "Z:$work/ready" "Z:$work/done" ${2:-} </dev/null >/dev/null 2>&1 &
  program=$!
  for _ in $(seq 1 300); do [ -s "$work/ready" ] && break; sleep 0.1; done
  [ -s "$work/ready" ] || { echo "settings_picture: no window" >&2; exit 1; }
  read -r left top width height <"$work/ready"
  import -display "$DISPLAY" -window root -crop "${width}x${height}+${left}+${top}" +repage \
    "$out/$1.png"
  touch "$work/done"
  wait $program
  echo "$out/$1.png (${width}x${height})"
}

run() {
  (wineserver -p && wine wineboot -i) </dev/null >/dev/null 2>&1
  shoot settings-window-english
  shoot settings-window-english-moved moved
  # The German module through Language.ini in the default product's shared folder.
  product="$WINEPREFIX/drive_c/ProgramData/Kelvora/Sonavell 5.0"
  mkdir -p "$product"
  printf '[Language]\r\nPath=Z:%s\r\n' "$bin/languages/German.dll" >"$product/Language.ini"
  shoot settings-window-german
}

if [ -n "${DISPLAY_READY:-}" ]; then
  run
else
  DISPLAY_READY=1 exec xvfb-run -a -s "-screen 0 640x480x24" "$0" "$@"
fi
