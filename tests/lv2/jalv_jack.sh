#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# jalv runs the stereo plug-in on a JACK dummy server and JACK reports the plug-in's latency on
# its ports: the centre delay for the depth, at the server's rate. jalv quits when its standard
# input closes.
source "$(dirname "$0")/common.sh"

start_jack_server 256
trap 'kill $JACKD_PID 2> /dev/null; wait $JACKD_PID 2> /dev/null; rm -rf "$WORK"' EXIT

# depth 10: 1.52 ms of swing, 72.96 frames at 48 kHz, half of 72 is 36; depth 100: 4800 / 2.
for case in "10 36" "100 2400"; do
  read -r depth expected <<< "$case"
  client=vib$depth
  mkfifo "$WORK/in$depth"
  jalv -x -p -n $client -c depth=$depth -c depth_range=$depth "$STEREO" < "$WORK/in$depth" > "$WORK/jalv$depth.log" 2>&1 &
  jalv_pid=$!
  exec {keep}> "$WORK/in$depth"
  reported=
  for _ in $(seq 300); do
    reported=$(jack_lsp -l $client:out_l 2> /dev/null |
      sed -n 's/.*port playback latency = \[ \([0-9]*\) \([0-9]*\) \].*/\1 \2/p')
    [[ $reported == "$expected $expected" ]] && break
    sleep 0.1
  done
  exec {keep}>&-
  wait $jalv_pid || { cat "$WORK/jalv$depth.log"; fail "jalv exited with an error"; }
  [[ $reported == "$expected $expected" ]] ||
    { cat "$WORK/jalv$depth.log"; fail "depth $depth: JACK reports '$reported', not $expected"; }
  echo "depth $depth: JACK reports $expected frames of latency on $client:out_l"
done
