#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# pictures.sh BIN_DIR OUT_DIR: pictures of the settings window as the JACK program shows it,
# under Xvfb on a dummy JACK server of its own: at scale 1 and 2 (DPF_SCALE_FACTOR, as a high-DPI
# desktop gives it), moved by the keyboard to 2.5 Hz, 30 % wet and depth 50, the record that the
# dialog's pictures show; and at scale 1 with the sample language module, German.res.
set -euo pipefail
BIN=$(realpath "${1:?BIN_DIR}")
OUT=$(realpath "${2:?OUT_DIR}")
if [[ -z ${DISPLAY_READY:-} ]]; then
  DISPLAY_READY=1 exec xvfb-run -a -s "-screen 0 1400x900x24" "$0" "$@"
fi
WORK=$(mktemp -d)
export JACK_DEFAULT_SERVER=vibrato-pictures-$$
jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 > "$WORK/jackd.log" 2>&1 &
jackd_pid=$!
program_pid=
cleanup() {
  [[ -n $program_pid ]] && kill "$program_pid" 2> /dev/null
  kill "$jackd_pid" 2> /dev/null
  wait 2> /dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
for _ in $(seq 50); do jack_lsp > /dev/null 2>&1 && break; sleep 0.1; done

# shoot SCALE FILE: the stereo program's window at SCALE, set by keys, saved as FILE.
shoot() {
  DPF_SCALE_FACTOR=$1 "$BIN/vibrato-jack-stereo" > "$WORK/program.log" 2>&1 &
  program_pid=$!
  window=$(xdotool search --sync --onlyvisible --name 'Vibrato \(stereo\)' | head -n 1)
  sleep 0.5
  # Keys reach the window under the pointer (no window manager here).
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove $((X + WIDTH - 5)) $((Y + HEIGHT - 5))
  xdotool key Next Next Left Left Left Left Left Tab Next Next Tab
  sleep 0.5
  import -window "$window" "$OUT/$2"
  kill "$program_pid"
  wait "$program_pid" 2> /dev/null || true
  program_pid=
}
mkdir -p "$OUT"
# A machine of its own (the stand-in's shared folder), first without Language.ini.
export WINAPI_PREFIX=$WORK/machine
shoot 1 vst3-clap-jack-window.png
shoot 2 vst3-clap-jack-window-2x.png
product="$WINAPI_PREFIX/ProgramData/Kelvora/Sonavell 5.0"
mkdir -p "$product"
printf '[Language]\nPath=%s\n' "$BIN/languages/German.res" > "$product/Language.ini"
shoot 1 vst3-clap-jack-window-german.png
echo "pictures in $OUT"
