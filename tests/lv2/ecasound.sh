#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# ecasound numbers every control port in port order, the latency output too, and sets each one
# it is not given to 0. The LV2 form that works gives the latency's place a 0 and enabled a 1:
#   -elv2:URI,RATE,MIX,DEPTH,0,1
# and leaves the depth range at 0, which follows the depth: vibrato-host's samples bit for bit.
# The LADSPA plug-in needs no more than its three controls. The short LV2 form leaves enabled at
# 0: the plug-in is bypassed, as the test shows, so that a change of that is seen.
source "$(dirname "$0")/common.sh"

cd "$WORK"
make_input stereo.wav 48000 2 0.4
sox stereo.wav mono.wav remix 1
# ecasound writes into an existing file as it finds it (its channel count too): each run gets a new
# one.
run() {  # OUT INPUT EFFECT
  rm -f "$1"
  ecasound -q -f:f32_le,$(soxi -c "$2"),48000 -i "$2" -o "$1" "$3" > ecasound.log 2>&1 ||
    { cat ecasound.log; fail "ecasound $3"; }
}
for values in "2.3 70 30" "0.1 100 100" "10 0 1"; do
  read -r rate mix depth <<< "$values"
  for file in mono stereo; do
    uri=$([[ $file == mono ]] && echo "$MONO" || echo "$STEREO")
    host_reference $file.wav ref.wav "$rate" "$mix" "$depth"
    run lv2.wav $file.wav "-elv2:$uri,$rate,$mix,$depth,0,1"
    same_audio ref.wav lv2.wav
    run ladspa.wav $file.wav "-el:vibrato_$file,$rate,$mix,$depth"
    same_audio ref.wav ladspa.wav
  done
  echo "rate $rate, mix $mix, depth $depth: ecasound's LV2 and LADSPA forms identical to vibrato-host"
done

run short.wav stereo.wav "-elv2:$STEREO,2.3,70,30"
lv2apply -i stereo.wav -o bypassed.wav -c depth 30 -c depth_range 30 -c enabled 0 "$STEREO"
same_audio bypassed.wav short.wav
echo "the short LV2 form leaves enabled at 0: bypassed"
