#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# The LV2 plug-in against the plug-in's own entry points, as ratios measured in one run:
#   1. instructions per stereo frame of run() (lv2_run_driver) and of ProcessStream
#      (callgrind_driver), inclusive, counted by callgrind, at blocks of 64 and 4096 frames, and
#      run()'s cost at 64 over its cost at 4096;
#   2. the wall clock of run() over 2^27 stereo frames (lv2_run_driver, in place) at blocks of 64
#      against 4096, RUNS times interleaved, medians: the same ratio in time;
#   3. the whole process on one stereo 44.1 kHz float WAV: lv2file (blocks of 4096) against
#      vibrato-host process, RUNS times interleaved, medians.
# Usage: bench/lv2.sh BIN_DIR LIB_DIR      (RUNS=5, MINUTES=2, WORK=bench/out by default)
set -euo pipefail

bin=$(cd "${1:?usage: bench/lv2.sh BIN_DIR LIB_DIR}" && pwd)
lib=$(cd "${2:?usage: bench/lv2.sh BIN_DIR LIB_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
runs=${RUNS:-5}
minutes=${MINUTES:-2}
work=${WORK:-$here/out}
total=262144
for tool in valgrind lv2file sox; do
  command -v "$tool" > /dev/null || { echo "lv2.sh: $tool is missing (scripts/setup.sh)" >&2; exit 1; }
done
mkdir -p "$work"
cd "$work"

echo "instructions per stereo frame (callgrind, $total frames)"
printf '%-7s %14s %14s %8s\n' block run\(\) ProcessStream ratio
count() {  # DRIVER FUNCTION BLOCK: instructions per frame
  LD_BIND_NOW=1 valgrind --tool=callgrind --toggle-collect="$2" --callgrind-out-file=cg.out \
    "$bin/$1" 2 "$3" "$total" 2> cg.log || { cat cg.log >&2; exit 1; }
  awk -v f=$(( (total + $3 - 1) / $3 * $3 )) '/^summary:/ { printf "%.1f", $2 / f }' cg.out
}
declare -A run_cost
for block in 64 4096; do
  lv2=$(count lv2_run_driver RunLv2Block $block)
  core=$(count callgrind_driver ProcessStream $block)
  run_cost[$block]=$lv2
  awk -v b=$block -v l="$lv2" -v c="$core" 'BEGIN { printf "%-7s %14s %14s %8.3f\n", b, l, c, l / c }'
done
awk -v s="${run_cost[64]}" -v l="${run_cost[4096]}" \
  'BEGIN { printf "run() at 64 / at 4096 frames, per frame: %.3f (goal <= 1.03)\n", s / l }'

median() { tr ' ' '\n' <<< "$1" | grep . | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
declare -A clock
for ((r = 1; r <= runs; r++)); do
  for block in 64 4096; do
    start=$(date +%s%N)
    "$bin/lv2_run_driver" 2 $block $((1 << 27)) > /dev/null
    clock[$block]+="$(( ($(date +%s%N) - start) / 1000000 )) "
  done
done
echo
echo "wall clock of run() over 2^27 stereo frames, $runs runs interleaved (ms)"
echo "blocks of 64:   median $(median "${clock[64]}") (${clock[64]% })"
echo "blocks of 4096: median $(median "${clock[4096]}") (${clock[4096]% })"
awk -v s="$(median "${clock[64]}")" -v l="$(median "${clock[4096]}")" \
  'BEGIN { printf "run() at 64 / at 4096 frames, in time: %.3f\n", s / l }'

input=lv2-in.wav
if [[ ! -f $input ]] || [[ $(soxi -D "$input") != "$((minutes * 60)).000000" ]]; then
  sox -n -r 44100 -c 2 -b 32 -e floating-point "$input" synth "$((minutes * 60))" sine 440 \
    pinknoise vol 0.5
fi
export LV2_PATH=$lib/lv2
run_host() { "$bin/vibrato-host" process --quiet --no-tail "$input" out-host.wav; }
run_lv2file() {
  lv2file -i "$input" -o out-lv2file.wav -b 4096 --ignore-clipping -p rate:10 -p mix:100 \
    -p depth:50 urn:kelvora:vibrato:stereo > /dev/null 2>&1
}
declare -A times
for ((r = 1; r <= runs; r++)); do
  for name in host lv2file; do
    start=$(date +%s%N)
    "run_$name"
    times[$name]+="$(( ($(date +%s%N) - start) / 1000000 )) "
  done
done
"$bin/compare_audio" out-host.wav out-lv2file.wav > /dev/null ||
  { echo "lv2.sh: lv2file's output differs from vibrato-host's" >&2; exit 1; }
host=$(median "${times[host]}")
lv2=$(median "${times[lv2file]}")
echo
echo "whole process, $minutes-minute stereo 44.1 kHz float WAV, $runs runs interleaved (ms)"
echo "vibrato-host process: median $host (${times[host]% })"
echo "lv2file -b 4096:      median $lv2 (${times[lv2file]% })"
awk -v l="$lv2" -v h="$host" 'BEGIN { printf "lv2file / vibrato-host: %.2f\n", l / h }'
