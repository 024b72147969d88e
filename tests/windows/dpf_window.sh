#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# The CLAP plug-in's window on Windows, as Wine draws it (its X11 driver and opengl32 on a virtual
# X server, in a prefix of its own): opened floating by the tests' CLAP host at 2.5 Hz and 30 %
# wet, once with the plug-in's own captions and once with German.dll named by Language.ini. Each
# picture must be the window's size, mostly its background with the drawing on it; the German
# one must differ from the English one, and not in the sliders' column (the same values).
#   dpf_window.sh WINDOWS_BIN WINDOWS_LIB WINEARCH [OUT_DIR]
# OUT_DIR keeps the two pictures (vst3-clap-window-wine.png, vst3-clap-window-wine-german.png).
set -euo pipefail
bin=$(cd "$1" && pwd) lib=$(cd "$2" && pwd) arch=$3 out=${4:-}
if [[ -z ${DISPLAY_READY:-} ]]; then
  DISPLAY_READY=1 exec xvfb-run -a -s "-screen 0 800x600x24" "$0" "$@"
fi
work=$(mktemp -d)
trap 'WINEPREFIX=$work/prefix wineserver -k 2> /dev/null || true; rm -rf "$work"' EXIT
export WINEPREFIX=$work/prefix WINEARCH=$arch WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
(wineserver -p && wine wineboot -i) < /dev/null > /dev/null 2>&1
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# shoot NAME: the stereo plug-in's window as NAME.png in the work folder.
shoot() {
  wine "$bin/win_clap_host.exe" "$lib/clap/vibrato-stereo.clap" com.kelvora.vibrato.stereo \
    --window 6000 --set Rate=2.5 --set Mix=30 < /dev/null > "$work/host.txt" 2>&1 &
  local host=$! window=
  # Polled: a search that meets one of Wine's windows while it goes away fails (BadWindow).
  for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name 'Vibrato \(stereo\)' 2> /dev/null | head -n 1) || true
    [[ -n $window ]] && break
    sleep 0.2
  done
  [[ -n $window ]] || fail "no window: $(cat "$work/host.txt")"
  # Drawn on the host's first timer ticks after it showed.
  sleep 2
  eval "$(xdotool getwindowgeometry --shell "$window")"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$work/$1.png"
  wait $host || fail "the host failed: $(cat "$work/host.txt")"
  grep -q '^window 480 250' "$work/host.txt" || fail "the host saw: $(cat "$work/host.txt")"
}
shoot english
product="$WINEPREFIX/drive_c/ProgramData/Kelvora/Sonavell 5.0"
mkdir -p "$product"
printf '[Language]\r\nPath=Z:%s\r\n' "$bin/languages/German.dll" > "$product/Language.ini"
shoot german

for name in english german; do
  picture=$work/$name.png
  size=$(identify -format '%wx%h' "$picture")
  [[ $size == 480x250 ]] || fail "$name: the picture is $size, not the window's 480x250"
  # The background's share, and the darker pixels of the captions, sliders and values.
  read -r background dark < <(convert "$picture" -depth 8 txt:- | awk '
    NR > 1 { if ($3 == "#ECECEC") b++; split(substr($2, 2), c, ","); if (c[1] + c[2] + c[3] < 300) d++ }
    END { print b + 0, d + 0 }')
  ((background > 480 * 250 * 6 / 10)) || fail "$name: $background pixels of background"
  ((dark > 480 * 250 / 100)) || fail "$name: $dark dark pixels: nothing drawn"
  echo "$name: ${size}, $background pixels of background, $dark dark ones"
done
# The captions end at x 132; the sliders lie between x 142 and 362.
difference() {
  compare -metric AE ${1:+-extract "$1"} "$work/english.png" "$work/german.png" null: 2>&1 || true
}
changed=$(difference)
[[ $changed -gt 0 ]] || fail "the German window looks like the English one"
in_sliders=$(difference 200x250+145+0)
[[ $in_sliders == 0 ]] || fail "the sliders' column differs in $in_sliders pixels"
echo "German.dll: $changed pixels differ, none in the sliders' column"
if [[ -n $out ]]; then
  cp "$work/english.png" "$out/vst3-clap-window-wine.png"
  cp "$work/german.png" "$out/vst3-clap-window-wine-german.png"
fi
