#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# The CLAP plug-ins in a host of ours on the CLAP headers that DPF ships: with the depth range at
# the depth, they give vibrato-host's samples bit for bit at every block size, and the latency
# they report is the delay of their dry signal (at mix 0 the output is the input moved later by
# exactly that many frames).
source "$(dirname "$0")/../lv2/common.sh"
CLAP=$LIB/clap
cd "$WORK"
make_input mono.wav 44100 1 0.4
make_input stereo.wav 48000 2 0.4

for values in "2.3 70 30" "0.1 100 100" "10 0 1" "7.77 33 64"; do
  read -r rate mix depth <<< "$values"
  for layout in mono stereo; do
    host_reference $layout.wav ref.wav "$rate" "$mix" "$depth"
    for block in 1 64 4096 8192; do
      "$BIN/clap_host" "$CLAP/vibrato-$layout.clap" com.kelvora.vibrato.$layout $layout.wav \
        clap.wav --block $block --set Rate="$rate" --set Mix="$mix" --set Depth="$depth" \
        --set "Depth range=$depth" > /dev/null
      same_audio ref.wav clap.wav
    done
  done
  echo "rate $rate, mix $mix, depth $depth: CLAP mono and stereo at blocks 1/64/4096/8192 identical"
done

# The reported latency, at the ends of the depth range and between.
for depth in 1 30 60 100; do
  for layout in mono stereo; do
    latency=$("$BIN/clap_host" "$CLAP/vibrato-$layout.clap" com.kelvora.vibrato.$layout \
      $layout.wav dry.wav --set Mix=0 --set Depth=$depth --set "Depth range=$depth" |
      sed -n 's/^latency //p')
    [[ $latency -gt 0 ]] || fail "depth $depth: latency '$latency'"
    frames=$(soxi -s $layout.wav)
    sox $layout.wav expected.wav trim 0 $((frames - latency))s
    same_audio expected.wav dry.wav --skip "$latency"
    echo "depth range $depth, $layout: latency $latency frames, the dry output moved by as many"
  done
done
