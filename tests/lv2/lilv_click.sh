#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# The plug-ins in a lilv host that moves one control while it plays (click_host): every move of
# every control, up and down, at blocks of 1, 64 and 4096 frames, stands at most 12 dB out of the
# steady state on the click measure, the depth range, tempo sync and the note value too (without
# a bpm or jump setting click_host gives no song position, and a synced sweep runs at the tempo
# from where it was). With one, the song plays and the plug-in is told of it: tempo steps (more
# than a ramp's, and one smaller) and jumps of the song while it plays (a loop back, a locate
# forward) move a synced sweep within the bar too. The measure itself sees a click where there
# is one: TAP Vibrato's depth, which steps, stands far out.
source "$(dirname "$0")/common.sh"

bar=12
measure() {  # URI BLOCK MOVE [CONTROL=VALUE ...]: the figure in dB
  "$BIN/click_host" "lv2:$1" "${@:2}" || fail "click_host $*"
}
while read -r move settings; do
  for uri in "$MONO" "$STEREO"; do
    for block in 1 64 4096; do
      # shellcheck disable=SC2086
      db=$(measure "$uri" $block "$move" $settings)
      awk -v db="$db" -v bar=$bar 'BEGIN { exit !(db <= bar) }' ||
        fail "$uri, $move ($settings), blocks of $block: $db dB over the steady state"
    done
  done
  echo "$move ($settings): within $bar dB at blocks of 1, 64 and 4096"
done <<'MOVES'
depth=30:60 mix=0 depth_range=60
depth=30:60 mix=100 depth_range=60
depth=60:30 mix=50 depth_range=60
depth=1:100 mix=100 depth_range=100
mix=0:100 depth=30 depth_range=30
mix=100:0 depth=30 depth_range=30
enabled=1:0 mix=50 depth=30 depth_range=30
enabled=0:1 mix=50 depth=30 depth_range=30
rate=2:8 mix=100 depth=30 depth_range=30
rate=8:2 mix=100 depth=30 depth_range=30
depth_range=30:60 mix=100 depth=30
depth_range=60:30 mix=0 depth=30
depth_range=100:1 mix=50 depth=60
sync=0:1 mix=100 depth=30 depth_range=30
sync=1:0 mix=100 depth=30 depth_range=30
note_value=2:9 sync=1 mix=100 depth=30 depth_range=30
bpm=100:130 sync=1 mix=100 depth=30 depth_range=30
bpm=130:100 sync=1 mix=50 depth=60 depth_range=60
bpm=100:100.3 sync=1 mix=100 depth=30 depth_range=30
jump=0:-1.3 bpm=100 sync=1 mix=100 depth=30 depth_range=30
jump=0:0.4 bpm=100 sync=1 mix=50 depth=60 depth_range=60
note_value=9:2 sync=1 mix=100 depth=30 depth_range=30
MOVES

tap=/usr/lib/ladspa/tap_vibrato.so
if [[ -f $tap ]]; then
  db=$("$BIN/click_host" "ladspa:$tap:tap_vibrato" 64 1=5:10 2=-90 3=0 0=5) ||
    fail "click_host on TAP Vibrato"
  awk -v db="$db" 'BEGIN { exit !(db > 20) }' || fail "TAP Vibrato's depth step measures only $db dB"
  echo "TAP Vibrato's depth step: $db dB, as the measure should see it"
else
  echo "no $tap (Debian's tap-plugins): the measure's own check of a click is tests/daw's"
fi
