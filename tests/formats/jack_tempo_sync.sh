#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# jack_tempo_sync.sh BIN LIB [PERIOD]: tempo sync of the stereo JACK program over JACK's
# transport, on a dummy JACK server under Xvfb, with jack_transport as the timebase master at
# 120 bpm. Tempo sync is switched on in the program's window by the keyboard (Tab to its row,
# Space); song_recorder plays the input into the program by song frame and records its output by
# song frame. Rolled from two places (two pre-rolls), each recording is, from its first frame, the
# CLAP plug-in's offline render of the same input from the same song position, bit for bit, and
# the two agree on every song frame once the later one's history has filled. Both renders put the
# program's latency inside the output of the same song frame, so they line up with no shift.
source "$(dirname "$0")/../lv2/common.sh"
command -v jack_transport > /dev/null || { echo "SKIP: no jack_transport (jackd2)"; exit 77; }
# PERIOD: JACK's period, 1500 frames unless given. jack_transport
# counts whole ticks, 1920 a beat, and moves its position on by whole ticks each cycle, dropping
# the rest: at 1500 frames (120 ticks at 120 bpm and 48 kHz) its bar, beat and tick stay on the
# song's frames; at 1024 (81.92 ticks) its beats fall behind its frames by 11.5 frames a cycle,
# and the program follows the frames, which JACK counts exactly (bit for bit at 128 and 256 too, run
# by hand). Long periods also make a loaded machine skip fewer cycles.
PERIOD=${3:-1500}
source "$(dirname "$0")/jack_server.sh"

cd "$WORK"
until=48000
make_input song.wav 48000 2 1
client="Vibrato (stereo)"
"$BIN/vibrato-jack-stereo" > program.log 2>&1 &
pids+=($!)
window=$(timeout 20 xdotool search --sync --onlyvisible --name "Vibrato \\(stereo\\)" |
         head -n 1 || true)
[[ -n $window ]] || { cat program.log >&2; fail "no window within 20 s"; }
for _ in $(seq 100); do jack_lsp | grep -qxF "$client:audio_out_2" && break; sleep 0.1; done
jack_lsp | grep -qxF "$client:audio_out_2" || { cat program.log >&2; fail "no ports within 10 s"; }
# Keys reach the window under the pointer (no window manager here). The rows: Rate, Mix, Depth,
# Depth range, Bypass, Tempo sync.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + WIDTH - 5)) $((Y + HEIGHT - 5))
xdotool key Tab Tab Tab Tab Tab space

start_transport
echo master >&"$TRANSPORT"
echo "tempo 120" >&"$TRANSPORT"

# offline FROM OUT: the CLAP plug-in with tempo sync from song frame FROM (a quarter note is
# 24000 frames), on the rest of the input.
offline() {
  sox song.wav rest.wav trim "$1s"
  "$BIN/clap_host" "$LIB/clap/vibrato-stereo.clap" com.kelvora.vibrato.stereo rest.wav "$2" \
    --block "$PERIOD" --tempo 120 --beat "$(awk -v f="$1" 'BEGIN { print f / 24000 }')" \
    --set "Tempo sync=1" > /dev/null
}

warm=1000
for from in 0 12000; do
  position=$(roll $from jack-$from.wav $until "$client:audio_in_1" "$client:audio_in_2" -- \
    "$client:audio_out_1" "$client:audio_out_2")
  offline $from clap-$from.wav
  same_audio clap-$from.wav jack-$from.wav --skip $from
  echo "rolled from song frame $from ($position): the program's output is the CLAP plug-in's" \
       "offline render from the same position, bit for bit"
done
same_audio jack-0.wav jack-12000.wav --from $((12000 + warm))
echo "rolled from 0 and from 12000: the same samples at every song frame from $((12000 + warm)) on"
