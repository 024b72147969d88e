#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# jalv_window.sh BIN LIB: the window as the LV2 plug-ins' UI in jalv.gtk3 (mono, then stereo),
# under Xvfb and on a dummy JACK server, both ways while it is open:
# - keys in the window move the plug-in that jalv runs: started at 60 % wet, Tab to Dry/Wet and
#   Home make jalv's output the input delayed by the latency bit for bit (song_recorder plays and
#   records by song frame while jack_transport rolls); Tab, Tab and Page Down then take the depth
#   range down by ten, and the output is the input delayed by the shorter latency of that range,
#   which JACK then sees on jalv's ports.
# - the host's change moves the window: a factory preset loaded from jalv.gtk3's Presets menu (by
#   the keyboard) moves the window's sliders to the preset's values, read from a picture of the
#   window (the thumbs' pixels).
source "$(dirname "$0")/../lv2/common.sh"
command -v jalv.gtk3 > /dev/null || { echo "SKIP: no jalv.gtk3 (Debian's jalv)"; exit 77; }
if [[ ${VIBRATO_SANITIZED:-} == 1 ]]; then
  # As in jack_program.sh: no window within 20 s with the sanitizers' runtimes preloaded.
  echo "SKIP: jalv.gtk3 shows no window with the sanitizers' runtimes preloaded"
  exit 77
fi
# Long periods: a loaded machine makes JACK skip short ones more often.
PERIOD=1024
source "$(dirname "$0")/jack_server.sh"

cd "$WORK"
# thumb_x ROW: where the window shows the thumb of a row's slider: the mean x of the thumb's own
# colours (focused or not) along the row's middle, in the window's pixels.
thumb_x() {
  import -window "$window" window.png
  convert window.png -crop 230x1+137+$((28 + 32 * $1)) +repage txt:- |
    awk '/#5A5A5A|#2864C8/ { split($1, at, ","); sum += at[1] + 137; n++ }
         END { if (n) printf "%.1f\n", sum / n }'
}
# expected_x ROW VALUE: where the thumb of a slider at VALUE stands: from x 142 to 362, the rate
# logarithmic from 0.1 to 10 Hz, mix 0 to 100, depth and range 1 to 100.
expected_x() {
  awk -v row="$1" -v v="$2" 'BEGIN {
    p = row == 0 ? log(v / 0.1) / log(100) : row == 1 ? v / 100 : (v - 1) / 99
    printf "%.1f\n", 142 + 220 * p }'
}
# await_thumb ROW VALUE: waits (5 s at most) for the window to show the row's thumb at VALUE,
# within a pixel and a half (one step of any slider is two pixels or more).
await_thumb() {
  local want got
  want=$(expected_x "$1" "$2")
  for _ in $(seq 50); do
    got=$(thumb_x "$1")
    awk -v a="$got" -v b="$want" 'BEGIN { exit !(a != "" && a - b <= 1.5 && b - a <= 1.5) }' &&
      return 0
    sleep 0.1
  done
  fail "$layout, row $1: the thumb stands at x '$got', not $want (value $2)"
}
# latency RANGE: the latency at that depth range, as the CLAP plug-in of the layout reports it.
latency() {
  "$BIN/clap_host" "$LIB/clap/vibrato-$layout.clap" com.kelvora.vibrato.$layout song.wav \
    clap.wav --set "Depth range=$1" | sed -n 's/^latency //p'
}
# record NAME LATENCY: the song through jalv from frame 0, recorded as NAME.wav, as long as the
# song and the latency.
record() {
  roll 0 "$1.wav" $((frames + $2)) "${ins[@]/#/$client:}" -- "${outs[@]/#/$client:}" > /dev/null
}
start_transport

for layout in mono stereo; do
  if [[ $layout == mono ]]; then
    uri=$MONO channels=1 ins=(in) outs=(out)
  else
    uri=$STEREO channels=2 ins=(in_l in_r) outs=(out_l out_r)
  fi
  client="Vibrato ($layout)"
  make_input song.wav 48000 $channels 1
  frames=$(soxi -s song.wav)
  # jalv prints the controls it sets (at the start, and from a preset); its output goes to a
  # file, so line by line. Once in CI, on a loaded machine, jalv.gtk3 said "Cannot open display"
  # while xwininfo reached the same X server, and died: a jalv that dies before its window shows
  # starts again, three starts in all.
  window=
  for start in 1 2 3; do
    stdbuf -oL jalv.gtk3 --print-controls -c mix=60 "$uri" > jalv-$layout.log 2>&1 &
    pids+=($!)
    for _ in $(seq 200); do
      window=$(xwininfo -root -tree | grep -F "(\"Kelvora Ltd (CY)-Vibrato ($layout)\"" |
               awk '{ print $1 }' | head -n 1 || true)
      [[ -n $window ]] && break
      kill -0 "${pids[-1]}" 2> /dev/null || break
      sleep 0.1
    done
    [[ -n $window ]] && break
    kill -0 "${pids[-1]}" 2> /dev/null && break
    echo "note: jalv.gtk3 ended before its window showed (start $start):" \
         "$(tr '\n' ' ' < jalv-$layout.log)" >&2
    stop_last
  done
  [[ -n $window ]] ||
    { cat jalv-$layout.log >&2; fail "$layout: no window of ours inside jalv.gtk3's within 20 s"; }
  for _ in $(seq 100); do jack_lsp | grep -qxF "$client:${outs[-1]}" && break; sleep 0.1; done
  jack_lsp | grep -qxF "$client:${outs[-1]}" ||
    { cat jalv-$layout.log >&2; fail "$layout: jalv has no ports within 10 s"; }
  eval "$(xdotool getwindowgeometry --shell "$window")"
  # The rows and thumbs above are the window's at a scale of 1 (formats/dpf/VibratoUI.cpp).
  [[ $WIDTH == 480 ]] || fail "the window is $WIDTH pixels wide, not 480 (a scale other than 1?)"

  latency50=$(latency 50)
  record wet60 "$latency50"
  "$BIN/compare_audio" song.wav wet60.wav --skip "$latency50" > /dev/null 2>&1 &&
    fail "$layout: at 60 % wet jalv's output is the delayed input"
  await_thumb 1 60

  # Keys reach the window under the pointer (no window manager here).
  xdotool mousemove $((X + WIDTH - 5)) $((Y + HEIGHT - 5))
  xdotool key Tab Home
  await_thumb 1 0
  record dry "$latency50"
  same_audio song.wav dry.wav --skip "$latency50"
  echo "$layout: Tab, Home in the window: jalv's output is the input delayed by $latency50" \
       "frames bit for bit"

  xdotool key Tab Tab Page_Down
  await_thumb 3 40
  latency40=$(latency 40)
  ((latency40 < latency50)) || fail "depth range 40 has $latency40 frames of latency"
  record range40 "$latency40"
  same_audio song.wav range40.wav --skip "$latency40"
  # jalv tells JACK the plug-in's new latency on its ports.
  reported=
  for _ in $(seq 50); do
    reported=$(jack_lsp -l "$client:${outs[0]}" |
               sed -n 's/.*port playback latency = \[ \([0-9]*\) .*/\1/p')
    [[ $reported == "$latency40" ]] && break
    sleep 0.1
  done
  [[ $reported == "$latency40" ]] ||
    fail "$layout: JACK sees $reported frames of latency on jalv's output, not $latency40"
  echo "$layout: Tab, Tab, Page Down: depth range 40, jalv's output is the input delayed by" \
       "$latency40 frames, the latency JACK sees on its ports"

  # The Presets menu by the keyboard, over jalv.gtk3's menu bar: F10 opens its first menu, Right
  # the Presets menu, whose third entry is the first preset (after Save and Delete), whichever
  # order jalv lists them in. jalv prints the controls the preset sets.
  printed=$(wc -l < jalv-$layout.log)
  xdotool mousemove 100 10
  xdotool key F10 Right Down Down Down Return
  for _ in $(seq 100); do
    (($(tail -n +$((printed + 1)) jalv-$layout.log | grep -c ' = ') >= 4)) && break
    sleep 0.1
  done
  preset=$(tail -n +$((printed + 1)) jalv-$layout.log)
  values=
  for symbol in rate mix depth depth_range; do
    value=$(sed -n "s/^$symbol = //p" <<< "$preset" | tail -n 1)
    [[ -n $value ]] || { cat jalv-$layout.log >&2; fail "$layout: no preset: jalv set no $symbol"; }
    row=$(case $symbol in rate) echo 0 ;; mix) echo 1 ;; depth) echo 2 ;; *) echo 3 ;; esac)
    await_thumb "$row" "$value"
    values+="$symbol $value, "
  done
  echo "$layout: a preset loaded in jalv.gtk3's menu (${values%, }): the window's sliders show" \
       "its values"
  stop_last
done
