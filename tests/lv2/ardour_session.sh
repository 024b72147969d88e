#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# The stereo LV2 plug-in in an Ardour session, headless: Ardour's Lua session tool on its Dummy
# backend puts a stereo tone on a track with the plug-in, saves, reopens and exports the master
# bus. Ardour finds the plug-in, keeps the controls it was given across the reopening, and
# compensates the latency the plug-in reports: the dry share of the export lines up with the input
# bit for bit, where lv2apply's output starts late by that latency. Ardour runs the plug-in on
# silence for a while before the region reaches it, so the vibrato's sweep starts elsewhere in its
# cycle than in lv2apply, which starts it on the first input frame.
source "$(dirname "$0")/common.sh"
source "$(dirname "$0")/ardour_export.sh"

cd "$WORK"
make_input tone.wav 48000 2 0.5
frames=$(soxi -s tone.wav)

# lv2apply_shifted OUT RATE MIX DEPTH LATENCY: lv2apply's output for the tone with LATENCY frames
# of silence after it, its first LATENCY frames dropped: the tone's length again.
lv2apply_shifted() {
  sox -n -r 48000 -c 2 -e floating-point -b 32 tail.wav trim 0 "$5s"
  sox -V1 tone.wav tail.wav padded.wav
  lv2apply -i padded.wav -o lv2apply.wav -c rate "$2" -c mix "$3" -c depth "$4" -c depth_range "$4" "$STEREO"
  sox -V1 lv2apply.wav "$1" trim "$5s"
}

# The dry share alone (mix 0), at two depths and so two latencies: Ardour's export is the input
# itself, which is lv2apply's output moved earlier by the latency Ardour read from the plug-in.
# Under a loaded machine Ardour 7.3 has at times exported a session whose right channel began
# silent (frame 0 of channel 1 zero, the left channel whole): its disk reader had not filled that
# channel when the export began. Such a session is made once more, and the test says so; the same
# difference twice fails. lv2apply, lv2file and every other host give these settings exactly.
for depth in 30 60; do
  latency=$(ardour dry$depth 2.25 0 $depth)
  [[ $latency -gt 0 ]] || fail "depth $depth: Ardour reads a latency of '$latency'"
  if ! "$BIN/compare_audio" tone.wav dry$depth.wav > /dev/null 2>&1; then
    echo "note: dry$depth.wav differs from the input; Ardour's export made once more" >&2
    latency=$(ardour dry$depth 2.25 0 $depth)
  fi
  same_audio tone.wav dry$depth.wav
  lv2apply_shifted reference.wav 2.25 0 $depth "$latency"
  same_audio reference.wav dry$depth.wav
  echo "mix 0, depth $depth: Ardour compensates $latency frames; its export is the input bit for bit"
done

# With the wet share the export is no longer the input, and the depth set through Ardour reaches
# the plug-in: two depths give two outputs.
ardour wet30 2.25 70 30 > /dev/null
ardour wet60 2.25 70 60 > /dev/null
for file in wet30 wet60; do
  "$BIN/compare_audio" tone.wav $file.wav > /dev/null 2>&1 && fail "$file.wav is the input"
done
"$BIN/compare_audio" wet30.wav wet60.wav > /dev/null 2>&1 && fail "depths 30 and 60 give one output"
echo "mix 70: the export differs from the input, and depth 30 from depth 60"

# Automation, as a DAW user draws it: one lane on depth and one on mix, each a step of a 48-frame
# line, with the depth range at 60 so that the depth moves only the swing. Ardour reads one latency
# (the range's), the dry share stays the input bit for bit while the depth moves, and no move
# stands more than 12 dB out of the steady state on the click measure.
sox -n -r 48000 -c 2 -e floating-point -b 32 sine.wav synth 4 sine 440 gain -6
tone_frames=$frames
frames=$(soxi -s sine.wav)
cp tone.wav tone-noise.wav
cp sine.wav tone.wav
depth_lane=depth=0:30,48000:30,48048:60
mix_lane=mix=0:100,96000:100,96048:50
export DEPTH_RANGE=60
# With tempo sync the sweep follows the song position, so two sessions line up sample for sample
# however long Ardour ran the plug-in on silence before the export; free-running, that time (which
# the machine's load sets) would set the sweep's phase.
export TEMPO_SYNC=1
latency=$(ardour automated 5 100 30 "$depth_lane" "$mix_lane")
[[ $latency == 373 ]] || fail "automated: Ardour reads a latency of '$latency', not the range's 373"
grep -q "lane: depth, 3 points" automated.log && grep -q "lane: mix, 3 points" automated.log ||
  { cat automated.log >&2; fail "automated: the lanes are not in the session"; }
for move in 48000 96000; do
  # From 1000 frames before the move: Ardour may apply it up to the latency early.
  db=$("$BIN/click_file" automated.wav $((move - 1000))) || fail "automated: no measure at $move"
  awk -v db="$db" 'BEGIN { exit !(db <= 12) }' || fail "automated: the move at $move stands $db dB out"
  echo "automated: the move at frame $move stands $db dB over the steady state"
done
# The lanes played: the same session without them gives the same samples until the first move,
# and others after it.
ardour static 5 100 30 > /dev/null
sox -V1 automated.wav automated-head.wav trim 0 40000s
sox -V1 static.wav static-head.wav trim 0 40000s
same_audio static-head.wav automated-head.wav
! "$BIN/compare_audio" static.wav automated.wav > /dev/null 2>&1 ||
  fail "automated: the lanes changed nothing"
latency=$(ardour automated-dry 5 0 30 "$depth_lane")
[[ $latency == 373 ]] || fail "automated-dry: Ardour reads a latency of '$latency'"
same_audio sine.wav automated-dry.wav
echo "mix 0, depth automated 30 -> 60 within range 60: Ardour compensates 373 frames throughout; the export is the input bit for bit"
unset DEPTH_RANGE TEMPO_SYNC
cp tone-noise.wav tone.wav
frames=$tone_frames
