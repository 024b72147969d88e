# SPDX-License-Identifier: ISC
# Sourced by the tests of the JACK programs after tests/lv2/common.sh, with PERIOD set: an X
# server and a dummy JACK server of the test's own at 48 kHz and PERIOD frames, both stopped when
# the test ends, with every process the test starts and adds to pids. stop PID... and stop_last
# end processes without waiting on one that hangs; start_transport and roll play the song through
# a program and record it (song_recorder).
# An X server of its own on the first free display, which it names when it is ready (xvfb-run's
# own exit status is not the script's when cleaning up fails).
Xvfb -displayfd 1 -screen 0 1024x768x24 > "$WORK/display" 2> "$WORK/xvfb.log" &
pids=($!)
for _ in $(seq 100); do [[ -s $WORK/display ]] && break; sleep 0.1; done
[[ -s $WORK/display ]] || { cat "$WORK/xvfb.log" >&2; fail "Xvfb did not start"; }
export DISPLAY=:$(head -n 1 "$WORK/display")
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
start_jack_server "$PERIOD"
pids+=("$JACKD_PID")

# start_transport: jack_transport, its commands written to TRANSPORT, a FIFO held open until the
# test ends (it gives up the timebase when its input closes).
start_transport() {
  mkfifo "$WORK/transport.fifo"
  jack_transport < "$WORK/transport.fifo" > "$WORK/transport.log" 2>&1 &
  pids+=($!)
  exec {TRANSPORT}> "$WORK/transport.fifo"
}
# roll FROM OUT UNTIL PLAY_TO... -- RECORD_FROM...: song.wav played by song frame from frame FROM
# to UNTIL into the ports PLAY_TO, and the ports RECORD_FROM recorded by song frame into OUT (see
# tests/formats/SongRecorder.cpp); prints the first rolling cycle's bar, beat and tick when a
# timebase master gives them. A roll in which JACK skipped a cycle (a loaded machine) is made
# again, up to five times.
roll() {
  local from=$1 out=$2 until=$3 attempt status
  shift 3
  for attempt in 1 2 3 4 5; do
    "$BIN/song_recorder" song.wav "$out" "$until" "$@" > "$out.log" 2>&1 &
    local recorder=$!
    # (song_recorder gives up by itself within a minute, and says why.)
    for _ in $(seq 900); do
      grep -qsx ready "$out.log" && break
      kill -0 $recorder 2> /dev/null || break
      sleep 0.1
    done
    grep -qsx ready "$out.log" || { cat "$out.log" >&2; fail "song_recorder did not get ready"; }
    echo "locate $from" >&"$TRANSPORT"
    echo play >&"$TRANSPORT"
    status=0
    wait $recorder || status=$?
    echo stop >&"$TRANSPORT"
    ((status == 75)) || break
    echo "note: $(grep '^skipped' "$out.log") (roll $attempt of $out); it rolls again" >&2
  done
  ((status == 0)) || { cat "$out.log" "$WORK/transport.log" >&2; fail "recording from $from failed"; }
  grep -qx "from $from" "$out.log" || { cat "$out.log" >&2; fail "the recording did not start at $from"; }
  grep '^bar ' "$out.log" || true
}
