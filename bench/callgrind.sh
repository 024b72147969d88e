#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Instructions per frame of ProcessStream (inclusive: the frame, the callback and the processor),
# counted by callgrind, for 1, 2 and 8 channels at host blocks of 64 and 4096 frames; then the
# same count for the peers' processing functions on a 10-second stereo 44.1 kHz float WAV (with
# PEERS=0, not), and the goals beside our figures.
#   ffmpeg's vibrato: the libavfilter function that costs the most in an `-af vibrato` run (the
#     filter's per-frame function; libavfilter has no symbols), inclusive, per stereo frame.
#   TAP Vibrato: run_Vibrato inclusive per mono frame through applyplugin, times two.
# Usage: bench/callgrind.sh BIN_DIR [TOTAL_FRAMES]
set -euo pipefail

bin=${1:?usage: bench/callgrind.sh BIN_DIR [TOTAL_FRAMES]}
total=${2:-262144}
command -v valgrind > /dev/null || { echo "callgrind.sh: valgrind is missing (scripts/setup.sh --bench)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

declare -A ours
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
    ours[$channels.$block]=$(awk -v i="$instructions" -v f="$frames" 'BEGIN { printf "%.1f", i / f }')
    printf '%-9s %-7s %14s\n' "$channels" "$block" "${ours[$channels.$block]}"
  done
done

ffmpeg_figure="-" tap_figure="-"
if [[ ${PEERS:-1} != 0 ]] && command -v ffmpeg > /dev/null && command -v applyplugin > /dev/null; then
  frames=441000
  sox -n -r 44100 -c 2 -b 32 -e floating-point "$work/peer.wav" synth 10 sine 440 pinknoise vol 0.5
  sox "$work/peer.wav" "$work/peer-left.wav" remix 1
  LD_BIND_NOW=1 valgrind --tool=callgrind --callgrind-out-file="$work/ffmpeg.out" \
    ffmpeg -nostdin -loglevel error -y -i "$work/peer.wav" -af vibrato=f=5:d=0.5 -c:a pcm_f32le \
    "$work/ffmpeg-out.wav" 2> "$work/log" || { cat "$work/log" >&2; exit 1; }
  # Whole outputs into awk (no early exit, which pipefail would take for a failure).
  filter=$(callgrind_annotate "$work/ffmpeg.out" 2> /dev/null |
    awk '/libavfilter/ && !found { found = 1; sub(/.*\?\?\?:/, ""); print $1 }')
  inclusive=$(callgrind_annotate --inclusive=yes "$work/ffmpeg.out" 2> /dev/null |
    awk -v f="???:$filter" '$3 == f && !found { found = 1; gsub(",", "", $1); print $1 }')
  ffmpeg_figure=$(awk -v i="$inclusive" -v f="$frames" 'BEGIN { printf "%.1f", i / f }')
  tap=""
  for dir in ${LADSPA_PATH:+${LADSPA_PATH//:/ }} /usr/lib/ladspa /usr/local/lib/ladspa; do
    [[ -f $dir/tap_vibrato.so ]] && { tap=$dir/tap_vibrato.so; break; }
  done
  if [[ -n $tap ]]; then
    LD_BIND_NOW=1 valgrind --tool=callgrind --toggle-collect=run_Vibrato \
      --callgrind-out-file="$work/tap.out" applyplugin "$work/peer-left.wav" "$work/tap-out.wav" \
      "$tap" tap_vibrato 5 50 -90 0 > /dev/null 2> "$work/log" || { cat "$work/log" >&2; exit 1; }
    tap_figure=$(awk -v f="$frames" '/^summary:/ { printf "%.1f", 2 * $2 / f }' "$work/tap.out")
  fi
  echo
  echo "Peers, instructions per stereo frame: ffmpeg vibrato $ffmpeg_figure, TAP Vibrato $tap_figure"
fi

echo
echo "Goals (stereo)"
awk -v a="${ours[2.4096]}" -v f="$ffmpeg_figure" 'BEGIN {
  below = (f == "-") ? "" : sprintf(" and below ffmpeg'\''s %s", f)
  printf "  4096-frame blocks: %6.1f instr/frame    (goal <= 100%s)\n", a, below }'
awk -v s="${ours[2.64]}" -v l="${ours[2.4096]}" 'BEGIN {
  printf "  64 / 4096 blocks:  %6.2f                (goal <= 1.10)\n", s / l }'
