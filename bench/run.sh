#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Whole-process comparison on one 10-minute stereo 44.1 kHz 32-bit float WAV:
#   (a) vibrato-host process          this project
#   (b) ffmpeg -af vibrato            ffmpeg's vibrato filter
#   (c) TAP Vibrato via applyplugin   LADSPA, mono only: the left and the right channel in turn
#   (d) vibrato_floor                 read, one cosine per frame, copy, write (the floor)
#   (e) vibrato-host, pass-through    the same host with passthrough/Plugin.so: all but the effect
# Each is run RUNS times, interleaved (a b c d a b c d ...), and the table gives the medians and
# their ratios to (a). Then the peak resident memory of vibrato-host for a 1-minute and a
# 60-minute input, the spread of ProcessStream's time over a million 64-frame blocks
# (block_latency), and the instruction counts of callgrind.sh with the peers': wall-clock times on
# shared machines vary by up to half between runs, the instruction counts are the steadier
# measure. Each goal's figure is printed beside the goal.
# Usage: bench/run.sh BIN_DIR      (RUNS=5, MINUTES=10, WORK=bench/out by default)
set -euo pipefail

bin=$(cd "${1:?usage: bench/run.sh BIN_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
runs=${RUNS:-5}
minutes=${MINUTES:-10}
work=${WORK:-$here/out}

missing() { echo "run.sh: $1 is missing ($2)" >&2; exit 1; }
for tool in sox ffmpeg applyplugin; do
  command -v "$tool" > /dev/null || missing "$tool" "scripts/setup.sh --bench installs it"
done
[[ -x /usr/bin/time ]] || missing /usr/bin/time "scripts/setup.sh --bench installs it"
[[ -x $bin/vibrato-host ]] || missing "$bin/vibrato-host" "build the project first"
[[ -x $bin/vibrato_floor ]] || missing "$bin/vibrato_floor" "build with VIBRATO_BENCH=ON"
[[ -f $bin/passthrough/Plugin.so ]] || missing "$bin/passthrough/Plugin.so" "build with VIBRATO_BENCH=ON"
tap=""
for dir in ${LADSPA_PATH:+${LADSPA_PATH//:/ }} /usr/lib/ladspa /usr/local/lib/ladspa; do
  [[ -f $dir/tap_vibrato.so ]] && { tap=$dir/tap_vibrato.so; break; }
done
[[ -n $tap ]] || missing tap_vibrato.so "scripts/setup.sh --bench installs tap-plugins"

mkdir -p "$work"
cd "$work"
input=in.wav
if [[ ! -f $input ]] || [[ $(soxi -D "$input") != "$((minutes * 60)).000000" ]]; then
  echo "run.sh: making a $minutes-minute stereo 44.1 kHz float WAV" >&2
  sox -n -r 44100 -c 2 -b 32 -e floating-point "$input" synth "$((minutes * 60))" sine 440 pinknoise vol 0.5
  rm -f in-left.wav in-right.wav
fi
[[ -f in-left.wav ]] || sox "$input" in-left.wav remix 1
[[ -f in-right.wav ]] || sox "$input" in-right.wav remix 2

# Controls of TAP Vibrato: frequency 5 Hz, depth 50 %, dry -90 dB, wet 0 dB.
run_host() { "$bin/vibrato-host" process --quiet "$input" out-host.wav; }
run_ffmpeg() {
  ffmpeg -nostdin -loglevel error -y -i "$input" -af vibrato=f=5:d=0.5 -c:a pcm_f32le out-ffmpeg.wav
}
run_tap() {
  applyplugin in-left.wav out-tap-left.wav "$tap" tap_vibrato 5 50 -90 0 > /dev/null
  applyplugin in-right.wav out-tap-right.wav "$tap" tap_vibrato 5 50 -90 0 > /dev/null
}
run_floor() { "$bin/vibrato_floor" "$input" out-floor.wav; }
run_passthrough() {
  "$bin/vibrato-host" process --quiet --plugin "$bin/passthrough/Plugin.so" "$input" out-pass.wav
}

names=(host ffmpeg tap floor passthrough)
labels=("(a) vibrato-host process" "(b) ffmpeg vibrato" "(c) TAP Vibrato (applyplugin)" "(d) floor"
        "(e) vibrato-host, pass-through")
declare -A times
for ((r = 1; r <= runs; r++)); do
  for name in "${names[@]}"; do
    start=$(date +%s%N)
    "run_$name"
    end=$(date +%s%N)
    times[$name]+="$(( (end - start) / 1000000 )) "
  done
  echo "run.sh: round $r of $runs done" >&2
done

median() { tr ' ' '\n' <<< "$1" | grep -v '^$' | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
base=$(median "${times[host]}")
echo
echo "$minutes-minute stereo 44.1 kHz float WAV, $runs interleaved runs each, median wall clock"
printf '| %-31s | %9s | %12s | %s |\n' program "median s" "ratio to (a)" "runs, ms"
printf '|%s|%s|%s|%s|\n' "---------------------------------" "-----------" "--------------" "---"
for i in "${!names[@]}"; do
  name=${names[$i]}
  m=$(median "${times[$name]}")
  awk -v l="${labels[$i]}" -v m="$m" -v b="$base" -v all="${times[$name]}" \
    'BEGIN { sub(/ $/, "", all); printf "| %-31s | %9.2f | %12.2f | %s |\n", l, m / 1000, m / b, all }'
done

pass=$(median "${times[passthrough]}")
ffmpeg=$(median "${times[ffmpeg]}")
echo
echo "Goals (medians of this run)"
awk -v a="$base" -v e="$pass" 'BEGIN {
  printf "  (a) / (e), the effect behind the I/O: %5.2f   (goal <= 1.30)\n", a / e }'
awk -v a="$base" -v b="$ffmpeg" 'BEGIN {
  printf "  (b) / (a), faster than ffmpeg:        %5.2f   (goal >= 2.00)\n", b / a }'

echo
echo "Peak resident memory of vibrato-host process"
for length in 1 60; do
  sox -n -r 44100 -c 2 -b 32 -e floating-point "rss-$length.wav" synth "$((length * 60))" sine 440 pinknoise vol 0.5
  kib=$(/usr/bin/time -f %M "$bin/vibrato-host" process --quiet "rss-$length.wav" rss-out.wav 2>&1 > /dev/null | tail -1)
  rm -f "rss-$length.wav" rss-out.wav
  awk -v l="$length" -v k="$kib" 'BEGIN { printf "  %2d-minute input: %6.1f MiB\n", l, k / 1024 }'
done

if [[ -x $bin/block_latency ]]; then
  echo
  echo "ProcessStream time per 64-frame block (block_latency)"
  "$bin/block_latency" | tee latency.txt
  awk -F'|' '/shortest of 3/ { gsub(/ /, "", $3); gsub(/ /, "", $8); r[$3] = $8 }
    END { printf "  p99.99 / p50, shortest of 3 by block: 2 channels %s, 8 channels %s   (goal <= 3)\n", r[2], r[8] }' latency.txt
fi

if [[ -x $bin/callgrind_driver ]] && command -v valgrind > /dev/null; then
  echo
  echo "Instructions per frame of ProcessStream (callgrind)"
  "$here/callgrind.sh" "$bin"
fi

echo
echo "Many files (batch.sh)"
"$here/batch.sh" "$bin"
