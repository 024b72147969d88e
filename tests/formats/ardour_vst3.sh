#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# The stereo VST3 and LV2 plug-ins in one Ardour session, headless (Ardour's Lua session tool on
# its Dummy backend): Ardour loads both on one track, keeps the controls given to each across a
# save and reopen, and reads from each the latency it reports: the VST3 plug-in's follows its
# depth range (not among Ardour's controls, as it is not automatable: the default, 50, gives 234
# frames at 48 kHz), the LV2 plug-in's its own range. Then the VST3 plug-in alone, with automation
# lanes, exported and set against the LV2 plug-in's export of the same session.
source "$(dirname "$0")/../lv2/common.sh"
source "$(dirname "$0")/../lv2/ardour_export.sh"
PAIR_SCRIPT=$(dirname "$(realpath "$0")")/ardour_vst3.lua
export XDG_CACHE_HOME=$WORK/cache VST3_PATH=$LIB/vst3
# Ardour's Lua tool scans no plug-in: it takes VST3 plug-ins from the cache its scanner writes,
# and a cache entry only when it is newer than the module by the clock's second, so that a module
# built within this second is waited out (seen: "Ardour does not find the VST3 plug-in" at once
# after a build).
module=$LIB/vst3/vibrato-stereo.vst3/Contents/x86_64-linux/vibrato-stereo.so
while (($(date +%s) <= $(stat -c %Y "$module"))); do sleep 0.2; done
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q \
  "$LIB/vst3/vibrato-stereo.vst3" || fail "Ardour's VST3 scanner"

cd "$WORK"
# The latency at the default depth range, as the CLAP plug-in reports it.
make_input probe.wav 48000 2 0.05
expected_latency=$("$BIN/clap_host" "$LIB/clap/vibrato-stereo.clap" com.kelvora.vibrato.stereo \
  probe.wav probe-out.wav | sed -n 's/^latency //p')
# Ardour 7.3's Lua tool dies now and then of a corrupted heap, with or without our plug-ins
# (tests/lv2/ardour_export.sh counts it): a run that dies of a signal is made afresh, up to 5 times.
for attempt in 1 2 3 4 5; do
  rm -rf session
  status=0
  "$ARDOUR_LUA" "$PAIR_SCRIPT" "$WORK/session" "$STEREO" 2.25 70 30 > session.log 2>&1 || status=$?
  ((status < 128)) && break
  echo "Ardour died of signal $((status - 128)) (run $attempt)" >&2
done
((status == 0)) || { cat session.log >&2; fail "Ardour: the session failed ($status)"; }
[[ $(grep -c '^processor: Vibrato (stereo)$' session.log) == 2 ]] ||
  { cat session.log >&2; fail "the track does not hold both plug-ins"; }
for kind in VST3 LV2; do
  for expected in "rate 2.25" "mix 70" "depth 30"; do
    grep -qx "$kind control: $expected" session.log ||
      { cat session.log >&2; fail "the reopened $kind plug-in does not have $expected"; }
  done
done
vst3_latency=$(sed -n 's/^VST3 latency: //p' session.log)
lv2_latency=$(sed -n 's/^LV2 latency: //p' session.log)
[[ $vst3_latency == "$expected_latency" ]] ||
  fail "Ardour reads $vst3_latency frames from the VST3 plug-in, not $expected_latency"
[[ $lv2_latency -gt 0 ]] || fail "Ardour reads $lv2_latency frames from the LV2 plug-in"
echo "Ardour: VST3 and LV2 on one track, rate 2.25, mix 70, depth 30 kept across save and" \
     "reopen; latency $vst3_latency frames (VST3, depth range 50) and $lv2_latency (LV2)"

# The VST3 plug-in alone on a track, exported, with one automation lane on depth and one on mix
# (each a step of a 48-frame line) and its depth range left at the default: Ardour compensates
# the default's latency, and the dry share is the input bit for bit while the depth moves. Tempo
# sync is on, so that the sweep follows the song position and a VST3 and an LV2 session line up
# sample for sample however long Ardour ran each plug-in on silence before the export.
sox -n -r 48000 -c 2 -e floating-point -b 32 tone.wav synth 4 sine 440 gain -6
frames=$(soxi -s tone.wav)
depth_lane=depth=0:20,48000:20,48048:45
mix_lane=mix=0:100,96000:100,96048:50
export TEMPO_SYNC=1
vst3() { PLUGIN_TYPE=VST3 PLUGIN="Vibrato (stereo)" ardour "$@"; }
latency=$(vst3 vst3-dry 5 0 20 "$depth_lane")
[[ $latency == "$expected_latency" ]] ||
  fail "vst3-dry: Ardour reads a latency of '$latency', not $expected_latency"
grep -q "lane: depth, 3 points" vst3-dry.log || { cat vst3-dry.log >&2; fail "vst3-dry: no lane"; }
same_audio tone.wav vst3-dry.wav
echo "VST3, mix 0, depth automated 20 -> 45: Ardour compensates $latency frames; the export is" \
     "the input bit for bit"

# The wet share against the LV2 plug-in in the same session with the same lanes. Ardour rounds
# the beat positions it gives either plug-in to ticks of 1/1920 beat, each through its own path,
# and counts frames exactly: by the frames, the two sweeps follow the same song position, and the
# exports agree bit for bit up to the first move (frame 48000) and once the glides of the second
# (at 96000) have landed. Between, Ardour plays the VST3 lanes otherwise than the LV2 ones (seen:
# 0.14 apart); there the moves pass the click measure as the LV2 plug-in's do.
# automated_pair: the VST3 and the LV2 session with the lanes, exported; true when their exports
# agree bit for bit before the moves and after them. What differs, where they do not.
automated_pair() {
  local kind latency
  latency=$(vst3 vst3-automated 5 100 20 "$depth_lane" "$mix_lane")
  [[ $latency == "$expected_latency" ]] || fail "vst3-automated: Ardour reads '$latency' frames"
  grep -q "lane: depth, 3 points" vst3-automated.log &&
    grep -q "lane: mix, 3 points" vst3-automated.log ||
    { cat vst3-automated.log >&2; fail "vst3-automated: the lanes are not in the session"; }
  latency=$(DEPTH_RANGE=50 ardour lv2-automated 5 100 20 "$depth_lane" "$mix_lane")
  [[ $latency == "$expected_latency" ]] || fail "lv2-automated: Ardour reads '$latency' frames"
  for kind in lv2 vst3; do
    sox -V1 $kind-automated.wav $kind-head.wav trim 0 48000s
    sox -V1 $kind-automated.wav $kind-tail.wav trim 120000s
  done
  "$BIN/compare_audio" lv2-head.wav vst3-head.wav >&2 &&
    "$BIN/compare_audio" lv2-tail.wav vst3-tail.wav >&2 && return 0
  # Whether either export began as the dry input (a plug-in bypassed, or at mix 0, at the start).
  for kind in lv2 vst3; do
    sox -V1 $kind-automated.wav $kind-start.wav trim 0 64s
    sox -V1 tone.wav tone-start.wav trim 0 64s
    "$BIN/compare_audio" tone-start.wav $kind-start.wav > /dev/null 2>&1 &&
      echo "note: the $kind export begins as the dry input" >&2
  done
  return 1
}
# Twice in CI the LV2 export's first frame was 0 where the VST3 one's was the wet tone's (25 runs
# here, loaded or on two cores, never showed it; exports that came out silent did, beside other
# Ardour sessions, and ardour() now makes those again). A pair that differs is made once more,
# and what differed is printed.
if ! automated_pair; then
  echo "note: the VST3 and LV2 exports differ (above); the pair is made once more" >&2
  automated_pair || fail "the VST3 and LV2 exports differ before or after the moves"
fi
for move in 48000 96000; do
  db=$("$BIN/click_file" vst3-automated.wav $((move - 1000))) || fail "vst3: no measure at $move"
  awk -v db="$db" 'BEGIN { exit !(db <= 12) }' || fail "vst3: the move at $move stands $db dB out"
  lv2_db=$("$BIN/click_file" lv2-automated.wav $((move - 1000))) || fail "lv2: no measure at $move"
  echo "VST3: the move at frame $move stands $db dB over the steady state (LV2: $lv2_db dB)"
done
echo "VST3 and LV2, lanes on depth and mix: bit for bit before the moves and after them"
