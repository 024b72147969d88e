#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Many files: 32 one-minute stereo 44.1 kHz float WAVs through vibrato-host, one process per
# file one after another, against one `process ... -o DIR` with a worker per core; RUNS
# interleaved rounds, medians and their ratio (goal: at least 6 times faster on 8 or more cores).
# One file alone shares its channels out over audio threads; the same sequence with one audio
# thread per file (--channel-threads 1) is timed too, as the host ran files before it did.
# Every output is synced to disk before its rename, so a batch can go no faster than the disk
# takes its bytes (677 MB for 32 files). Where a RAM file system is at hand (MEMORY, /dev/shm by
# default; MEMORY= skips it), each round also times the sequence and the batch with their outputs
# there, where the cores alone set the pace.
# Then the fixed cost of a file: wall time and page faults of one process for a 0.1 s file, and
# the time per file inside one batch of 200 such files.
# Usage: bench/batch.sh BIN_DIR      (RUNS=3, FILES=32, WORK=bench/out by default)
set -euo pipefail

bin=$(cd "${1:?usage: bench/batch.sh BIN_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
runs=${RUNS:-3}
files=${FILES:-32}
work=${WORK:-$here/out}/batch
host=$bin/vibrato-host
[[ -x $host ]] || { echo "batch.sh: build the project first ($host is missing)" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "batch.sh: /usr/bin/time is missing (scripts/setup.sh --bench)" >&2; exit 1; }

mkdir -p "$work/in" "$work/tiny"
cd "$work"
for ((i = 1; i <= files; i++)); do
  f=in/take-$i.wav
  [[ -f $f ]] || sox -n -r 44100 -c 2 -b 32 -e floating-point "$f" synth 60 sine $((200 + 10 * i)) pinknoise vol 0.5
done
for ((i = 1; i <= 200; i++)); do
  f=tiny/t-$i.wav
  [[ -f $f ]] || sox -n -r 44100 -c 2 -b 32 -e floating-point "$f" synth 0.1 sine 440
done

ms() { echo $(( $(date +%s%N) / 1000000 )); }
median() { tr ' ' '\n' <<< "$1" | grep -v '^$' | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
memory=${MEMORY-/dev/shm}
if [[ -n $memory ]]; then
  memory_work=$(mktemp -d "$memory/vibrato-batch.XXXXXX" 2> /dev/null) || memory=""
  [[ -n $memory ]] && trap 'rm -rf "$memory_work"' EXIT
fi
sequential="" single="" batch="" memory_sequential="" memory_batch=""
for ((r = 1; r <= runs; r++)); do
  rm -rf out-seq out-batch && mkdir out-seq
  start=$(ms)
  for f in in/*.wav; do "$host" process --quiet "$f" "out-seq/$(basename "$f")"; done
  sequential+="$(( $(ms) - start )) "
  rm -rf out-seq && mkdir out-seq
  start=$(ms)
  for f in in/*.wav; do "$host" process --quiet --channel-threads 1 "$f" "out-seq/$(basename "$f")"; done
  single+="$(( $(ms) - start )) "
  start=$(ms)
  "$host" process --quiet in/*.wav -o out-batch
  batch+="$(( $(ms) - start )) "
  if [[ -n $memory ]]; then
    rm -rf "$memory_work"/* && mkdir "$memory_work/seq"
    start=$(ms)
    for f in in/*.wav; do "$host" process --quiet "$f" "$memory_work/seq/$(basename "$f")"; done
    memory_sequential+="$(( $(ms) - start )) "
    start=$(ms)
    "$host" process --quiet in/*.wav -o "$memory_work/batch"
    memory_batch+="$(( $(ms) - start )) "
  fi
  echo "batch.sh: round $r of $runs done" >&2
done
# The headers differ only in the PEAK chunk's time stamp.
cmp -s <(sox out-seq/take-1.wav -t f32 -) <(sox out-batch/take-1.wav -t f32 -) || { echo "batch.sh: batch output differs" >&2; exit 1; }
s=$(median "$sequential")
b=$(median "$batch")
one=$(median "$single")
echo "$files one-minute stereo float WAVs on $(nproc) cores, $runs interleaved rounds, median wall clock"
row() { awk -v t="$2" -v a="$3" -v n="$1" 'BEGIN { printf "| %-44s | %8.2f s | runs, ms: %s|\n", n, t / 1000, a }'; }
row "one process per file, in turn" "$s" "$sequential"
row "the same, one audio thread per file" "$one" "$single"
row "one process, -o DIR, a worker per core" "$b" "$batch"
awk -v s="$s" -v b="$b" -v o="$one" 'BEGIN {
  printf "speed-up %.1f times (goal: at least 6 on 8 or more cores); %.1f times against one audio thread per file\n", s / b, o / b }'
if [[ -n $memory ]]; then
  in_memory_s=$(median "$memory_sequential") in_memory_b=$(median "$memory_batch")
  echo "With the outputs in memory ($memory):"
  row "one process per file, in turn" "$in_memory_s" "$memory_sequential"
  row "one process, -o DIR, a worker per core" "$in_memory_b" "$memory_batch"
  awk -v s="$in_memory_s" -v b="$in_memory_b" 'BEGIN { printf "speed-up %.1f times (goal: at least 6 on 8 or more cores)\n", s / b }'
fi

echo
echo "Fixed cost of a file (0.1 s stereo float WAV)"
walls="" faults=""
for ((i = 1; i <= 21; i++)); do
  start=$(date +%s%N)
  minor=$(/usr/bin/time -f "%R" "$host" process --quiet tiny/t-1.wav tiny-out.wav 2>&1 >/dev/null | tail -1)
  walls+="$(( ($(date +%s%N) - start) / 1000 )) "
  faults+="$minor "
done
awk -v w="$(median "$walls")" -v f="$(median "$faults")" \
  'BEGIN { printf "  one process per file: median %.2f ms, %d minor page faults\n", w / 1000, f }'
rm -rf out-tiny
start=$(ms)
"$host" process --quiet tiny/*.wav -o out-tiny -j 1
per=$(( ($(ms) - start) * 1000 / 200 ))
awk -v p="$per" 'BEGIN { printf "  inside one batch of 200 files, one worker: %.2f ms per file\n", p / 1000 }'
