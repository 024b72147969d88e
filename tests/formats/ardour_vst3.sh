#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# The stereo VST3 and LV2 plug-ins in one Ardour session, headless (Ardour's Lua session tool on
# its Dummy backend): Ardour loads both on one track, keeps the controls given to each across a
# save and reopen, and reads from each the latency it reports: the VST3 plug-in's follows its
# depth range (not among Ardour's controls, as it is not automatable: the default, 50, gives 234
# frames at 48 kHz), the LV2 plug-in's its own range.
source "$(dirname "$0")/../lv2/common.sh"
need_ardour_lua
SCRIPT=$(dirname "$(realpath "$0")")/ardour_vst3.lua
export XDG_CONFIG_HOME=$WORK/config XDG_CACHE_HOME=$WORK/cache VST3_PATH=$LIB/vst3
# Ardour's Lua tool scans no plug-in: it takes VST3 plug-ins from the cache its scanner writes.
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q \
  "$LIB/vst3/vibrato-stereo.vst3" || fail "Ardour's VST3 scanner"

cd "$WORK"
# The latency at the default depth range, as the CLAP plug-in reports it.
make_input probe.wav 48000 2 0.05
expected_latency=$("$BIN/clap_host" "$LIB/clap/vibrato-stereo.clap" com.kelvora.vibrato.stereo \
  probe.wav probe-out.wav | sed -n 's/^latency //p')
# Ardour 7.3's Lua tool dies now and then of a corrupted heap, with or without our plug-ins
# (tests/lv2/ardour_session.sh counts it): a run that dies of a signal is made afresh, up to 5 times.
for attempt in 1 2 3 4 5; do
  rm -rf session
  status=0
  "$ARDOUR_LUA" "$SCRIPT" "$WORK/session" "$STEREO" 2.25 70 30 > session.log 2>&1 || status=$?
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
