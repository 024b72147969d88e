# SPDX-License-Identifier: ISC
# Sourced by the tests of the JACK programs after tests/lv2/common.sh, with PERIOD set: an X
# server and a dummy JACK server of the test's own at 48 kHz and PERIOD frames, both stopped when
# the test ends, with every process the test starts and adds to pids. stop PID... and stop_last
# end processes without waiting on one that hangs.
# An X server of its own on the first free display, which it names when it is ready (xvfb-run's
# own exit status is not the script's when cleaning up fails).
Xvfb -displayfd 1 -screen 0 1024x768x24 > "$WORK/display" 2> "$WORK/xvfb.log" &
pids=($!)
for _ in $(seq 100); do [[ -s $WORK/display ]] && break; sleep 0.1; done
[[ -s $WORK/display ]] || { cat "$WORK/xvfb.log" >&2; fail "Xvfb did not start"; }
export DISPLAY=:$(head -n 1 "$WORK/display")
export JACK_DEFAULT_SERVER=vibrato-test-$$
jackd -n "$JACK_DEFAULT_SERVER" --no-realtime -d dummy -r 48000 -p "$PERIOD" > "$WORK/jackd.log" 2>&1 &
pids+=($!)
# stop PID...: asks each to end, gives them 5 s, then kills what is left: a program that hangs
# while it ends must not hold the test (and ctest's output pipe) until its timeout.
stop() {
  local pid alive
  for pid in "$@"; do kill "$pid" 2> /dev/null || true; done
  for _ in $(seq 50); do
    alive=0
    for pid in "$@"; do kill -0 "$pid" 2> /dev/null && alive=1; done
    ((alive)) || break
    sleep 0.1
  done
  for pid in "$@"; do
    kill -0 "$pid" 2> /dev/null || continue
    echo "note: process $pid did not end when asked; killed" >&2
    kill -KILL "$pid" 2> /dev/null || true
  done
  for pid in "$@"; do wait "$pid" 2> /dev/null || true; done
}
stop_all() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do stop "${pids[i]}"; done
}
trap 'stop_all; rm -rf "$WORK"' EXIT
# Stops the process started last.
stop_last() {
  stop "${pids[-1]}"
  unset 'pids[-1]'
}
jack_wait -w -t 10 > /dev/null || { cat "$WORK/jackd.log" >&2; fail "the dummy JACK server did not start"; }
