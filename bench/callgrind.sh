#!/usr/bin/env bash
# Instructions per frame of ProcessStream (inclusive: the frame, the callback and the processor),
# counted by callgrind, for 1, 2 and 8 channels at host blocks of 64 and 4096 frames.
# Usage: bench/callgrind.sh BIN_DIR [TOTAL_FRAMES]
set -euo pipefail

bin=${1:?usage: bench/callgrind.sh BIN_DIR [TOTAL_FRAMES]}
total=${2:-262144}
command -v valgrind > /dev/null || { echo "callgrind.sh: valgrind is missing (scripts/setup.sh --bench)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '%-9s %-7s %14s\n' channels block instr/frame
for channels in 1 2 8; do
  for block in 64 4096; do
    out="$work/callgrind.$channels.$block"
    # Bind every symbol at load time, so that no lazy binding is counted inside ProcessStream.
    LD_BIND_NOW=1 valgrind --tool=callgrind --toggle-collect=ProcessStream \
      --callgrind-out-file="$out" "$bin/callgrind_driver" "$channels" "$block" "$total" 2> "$work/log" ||
      { cat "$work/log" >&2; exit 1; }
    instructions=$(awk '/^summary:/ { print $2 }' "$out")
    frames=$(( (total + block - 1) / block * block ))
    awk -v c="$channels" -v b="$block" -v i="$instructions" -v f="$frames" \
      'BEGIN { printf "%-9s %-7s %14.1f\n", c, b, i / f }'
  done
done
