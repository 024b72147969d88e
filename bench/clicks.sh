#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# The click measure side by side: the vibrato's LV2 plug-in and its peers (Calf Multi Chorus,
# guitarix's gx_chorus_stereo, TAP Vibrato), each in the same small host (click_host), moving
# the same kinds of control the same way: 48 kHz, a 440 Hz tone, blocks of 64 frames, the move
# after 50000 frames; the figure is how far the fourth difference in the half second after the
# move stands over the steady state, in dB (a smooth move a few dB, a click tens). A dash: the
# plug-in has no such control.
# Usage: bench/clicks.sh BIN_DIR LIB_DIR
set -euo pipefail

bin=$(cd "${1:?usage: bench/clicks.sh BIN_DIR LIB_DIR}" && pwd)
lib=$(cd "${2:?usage: bench/clicks.sh BIN_DIR LIB_DIR}" && pwd)
ours=lv2:urn:kelvora:vibrato:mono
calf=lv2:http://calf.sourceforge.net/plugins/MultiChorus
gx="lv2:http://guitarix.sourceforge.net/plugins/gx_chorus_stereo#_chorus_stereo"
tap=ladspa:/usr/lib/ladspa/tap_vibrato.so:tap_vibrato
# Our bundle first; the peers from the system's folders.
export LV2_PATH=$lib/lv2:/usr/lib/lv2:/usr/local/lib/lv2

measure() {  # PLUGIN ARGS...: the figure, or a dash when there is no such move
  [[ $# -le 1 ]] && { echo "-"; return; }
  "$bin/click_host" "$1" 64 "${@:2}" 2> /dev/null || echo "n/a"
}
row() {  # LABEL, then one argument list per plug-in, in the column order, "" for none
  local label=$1 cells=()
  shift
  for args in "$@"; do
    # shellcheck disable=SC2086
    cells+=("$(measure $args)")
  done
  printf '| %s | %s | %s | %s | %s |\n' "$label" "${cells[@]}"
}

echo "| move (blocks of 64) | Vibrato | Calf Multi Chorus | gx_chorus_stereo | TAP Vibrato |"
echo "|---|---|---|---|---|"
row "depth x2, all wet" \
  "$ours depth=30:60 mix=100 depth_range=60" "$calf mod_depth=3:6 amount=1 dry=0" \
  "$gx depth=0.02:0.04 level=1" "$tap 1=5:10 2=-90 3=0 0=5"
row "depth /2, half wet" \
  "$ours depth=60:30 mix=50 depth_range=60" "$calf mod_depth=6:3 amount=1 dry=1" \
  "$gx depth=0.04:0.02 level=0.5" "$tap 1=10:5 2=0 3=0 0=5"
row "depth x2, dry only" \
  "$ours depth=30:60 mix=0 depth_range=60" "$calf mod_depth=3:6 amount=0 dry=1" \
  "" "$tap 1=5:10 2=0 3=-90 0=5"
row "wet 0 -> all" \
  "$ours mix=0:100 depth=30 depth_range=30" "$calf amount=0:1 dry=1" "$gx level=0:1" \
  "$tap 3=-90:0 2=0 1=5 0=5"
row "wet all -> 0" \
  "$ours mix=100:0 depth=30 depth_range=30" "$calf amount=1:0 dry=1" "$gx level=1:0" \
  "$tap 3=0:-90 2=0 1=5 0=5"
row "bypass on" "$ours enabled=1:0 mix=50 depth=30 depth_range=30" "$calf on=1:0" "" ""
row "rate 2 -> 8 Hz" \
  "$ours rate=2:8 mix=100 depth=30 depth_range=30" "$calf mod_rate=2:8 amount=1 dry=0" \
  "$gx freq=2:8 level=1" "$tap 0=2:8 1=5 2=-90 3=0"
row "depth range 30 -> 60" "$ours depth_range=30:60 mix=100 depth=30" "" "" ""
row "tempo sync on" "$ours sync=0:1 mix=100 depth=30 depth_range=30" "" "" ""
row "note value 1/4 -> 1/8." "$ours note_value=2:9 sync=1 mix=100 depth=30 depth_range=30" "" "" ""
