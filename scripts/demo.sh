#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# The built-in example: a few seconds of generated tones through vibrato-host, with a
# spectrogram of input and output. Usage: scripts/demo.sh BIN_DIR  (as `make demo` calls it)
set -euo pipefail

if [[ $# -ne 1 ]]; then
  echo "usage: $0 BIN_DIR" >&2
  exit 2
fi
bin=$(cd "$1" && pwd)
cd "$(dirname "$0")/.."
out=demo-out
mkdir -p "$out"

# Three notes one after the other, then the three together: the vibrato shows as a wave on
# every line of the spectrogram.
sox -q -n -r 44100 -c 1 -b 16 "$out/notes.wav" \
  synth 1.5 sine 440 fade h 0.05 -0 0.05 : synth 1.5 sine 554.37 fade h 0.05 -0 0.05 : \
  synth 1.5 sine 659.25 fade h 0.05 -0 0.05 gain -n -3
sox -q -r 44100 -c 3 -n -c 1 -b 16 "$out/chord.wav" \
  synth 2 sine 440 sine 554.37 sine 659.25 remix - fade h 0.05 -0 0.05 gain -n -3
sox -q "$out/notes.wav" "$out/chord.wav" "$out/input.wav"
rm -f "$out/notes.wav" "$out/chord.wav"

"$bin/vibrato-host" process "$out/input.wav" "$out/output.wav"

# One picture: the input in the upper half, the output in the lower.
sox -q -M "$out/input.wav" "$out/output.wav" -c 2 "$out/both.wav"
sox -q "$out/both.wav" -n rate 16k spectrogram -x 1200 -y 257 -z 90 \
  -t "vibrato-host demo: input (top) and output (bottom)" -o "$out/spectrogram.png"
rm -f "$out/both.wav"

echo
echo "input:       $out/input.wav"
echo "output:      $out/output.wav"
echo "spectrogram: $out/spectrogram.png"
