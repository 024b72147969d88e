#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# The CLAP and VST3 plug-ins in hosts of ours on the CLAP and VST3 headers that DPF ships: with
# the depth range at the depth, they give vibrato-host's samples bit for bit at every block size,
# and the latency they report is the delay of their dry signal (at mix 0 the output is the input
# moved later by exactly that many frames).
source "$(dirname "$0")/../lv2/common.sh"
CLAP=$LIB/clap
cd "$WORK"

# run FORMAT LAYOUT IN OUT BLOCK RATE MIX DEPTH: the plug-in with these controls and the depth
# range at the depth; prints the latency it reports.
run() {
  local format=$1 layout=$2 in=$3 out=$4 block=$5 rate=$6 mix=$7 depth=$8
  if [[ $format == clap ]]; then
    "$BIN/clap_host" "$CLAP/vibrato-$layout.clap" com.kelvora.vibrato.$layout "$in" "$out" \
      --block "$block" --set Rate="$rate" --set Mix="$mix" --set Depth="$depth" \
      --set "Depth range=$depth"
  else
    # The VST3 host restores the parameters by their symbols, as a saved session holds them.
    "$BIN/vst3_host" "$LIB/vst3/vibrato-$layout.vst3/Contents/x86_64-linux/vibrato-$layout.so" \
      "$in" "$out" --block "$block" --set rate="$rate" --set mix="$mix" --set depth="$depth" \
      --set depth_range="$depth"
  fi | sed -n 's/^latency //p'
}
make_input mono.wav 44100 1 0.4
make_input stereo.wav 48000 2 0.4

for values in "2.3 70 30" "0.1 100 100" "10 0 1" "7.77 33 64"; do
  read -r rate mix depth <<< "$values"
  for layout in mono stereo; do
    host_reference $layout.wav ref.wav "$rate" "$mix" "$depth"
    for format in clap vst3; do
      for block in 1 64 4096 8192; do
        run $format $layout $layout.wav out.wav $block "$rate" "$mix" "$depth" > /dev/null
        same_audio ref.wav out.wav
      done
    done
  done
  echo "rate $rate, mix $mix, depth $depth: CLAP and VST3, mono and stereo, at blocks" \
       "1/64/4096/8192 identical"
done

# A host in a locale that writes decimals with a comma (the hosts call setlocale(LC_ALL, "")):
# the VST3 plug-in restores rate 2.3 from its state's text, not 2, and both give the same samples.
[[ -e ${TEST_LOCPATH:-}/de_DE.UTF-8/LC_NUMERIC ]] ||
  fail "no de_DE.UTF-8 locale in '${TEST_LOCPATH:-}' (the build makes it from Debian's locales)"
for layout in mono stereo; do
  host_reference $layout.wav ref.wav 2.3 70 30
  for format in clap vst3; do
    LOCPATH=$TEST_LOCPATH LC_ALL=de_DE.UTF-8 run $format $layout $layout.wav out.wav 512 2.3 70 30 \
      > /dev/null
    same_audio ref.wav out.wav
  done
done
echo "in the de_DE.UTF-8 locale: CLAP and VST3, mono and stereo, identical at rate 2.3"

# CLAP makes the host's latency extension optional: a host without one still sets the depth range
# (which moves the latency) and plays.
for layout in mono stereo; do
  host_reference $layout.wav ref.wav 2.3 70 30
  "$BIN/clap_host" "$CLAP/vibrato-$layout.clap" com.kelvora.vibrato.$layout $layout.wav out.wav \
    --no-latency-extension --set Rate=2.3 --set Mix=70 --set Depth=30 --set "Depth range=30" \
    > /dev/null || fail "$layout: the CLAP plug-in failed in a host without the latency extension"
  same_audio ref.wav out.wav
done
echo "a CLAP host without the latency extension: mono and stereo play, identical"

# The reported latency, at the ends of the depth range and between.
for depth in 1 30 60 100; do
  for layout in mono stereo; do
    frames=$(soxi -s $layout.wav)
    reported=
    for format in clap vst3; do
      latency=$(run $format $layout $layout.wav dry.wav 512 5 0 $depth)
      [[ $latency -gt 0 ]] || fail "$format, depth $depth: latency '$latency'"
      [[ -z $reported || $latency == "$reported" ]] || fail "CLAP says $reported, VST3 $latency"
      reported=$latency
      sox $layout.wav expected.wav trim 0 $((frames - latency))s
      same_audio expected.wav dry.wav --skip "$latency"
    done
    echo "depth range $depth, $layout: CLAP and VST3 report $latency frames, the dry output" \
         "moved by as many"
  done
done

# Tempo sync follows the song position, which the CLAP host gives as a transport event and the
# VST3 host as a process context: a render that starts half a beat later, on the rest of the
# same input, is the same once the history has filled (1000 frames here), and the two formats
# give one render for one song position whatever their blocks. Blocks of 375 frames at 120 bpm
# and 48 kHz are 1/64 beat, so every CLAP block starts on a position that CLAP's fixed-point beat
# time carries exactly. Off, the same transport leaves the LFO free: then the later start
# differs, and the whole render is vibrato-host's.
sox -R -n -r 48000 -c 2 -e floating-point -b 32 long.wav synth 1 sine 330 whitenoise gain -8 \
  2> /dev/null
offset=12000 warm=1000
sox long.wav late.wav trim ${offset}s
# synced FORMAT IN OUT BLOCK BEAT SYNC: the stereo plug-in at 120 bpm from quarter note BEAT,
# mix 70, depth and range 30, note value 1/4.
synced() {
  if [[ $1 == clap ]]; then
    "$BIN/clap_host" "$CLAP/vibrato-stereo.clap" com.kelvora.vibrato.stereo "$2" "$3" \
      --block "$4" --tempo 120 --beat "$5" --set Mix=70 --set Depth=30 --set "Depth range=30" \
      --set "Tempo sync=$6" --set "Note value=2"
  else
    "$BIN/vst3_host" "$LIB/vst3/vibrato-stereo.vst3/Contents/x86_64-linux/vibrato-stereo.so" \
      "$2" "$3" --block "$4" --tempo 120 --beat "$5" --set mix=70 --set depth=30 \
      --set depth_range=30 --set sync="$6" --set note_value=2
  fi > /dev/null
}
for sync in 1 0; do
  for format in clap vst3; do
    block=$([[ $format == clap ]] && echo 375 || echo 64)
    synced $format long.wav $format-early.wav $block 0 $sync
    synced $format late.wav $format-late.wav $block 0.5 $sync
    # (sox warns that libsndfile's float WAV has no extended format chunk; it reads it all right.)
    sox $format-early.wav early-tail.wav trim $((offset + warm))s 2> /dev/null
    sox $format-late.wav late-tail.wav trim ${warm}s 2> /dev/null
    if [[ $sync == 1 ]]; then
      same_audio early-tail.wav late-tail.wav
    else
      "$BIN/compare_audio" early-tail.wav late-tail.wav > /dev/null 2>&1 &&
        fail "$format, tempo sync off: the later start should not line up with the earlier one"
      host_reference long.wav ref.wav 5 70 30
      same_audio ref.wav $format-early.wav
    fi
  done
  same_audio clap-early.wav vst3-early.wav
  if [[ $sync == 1 ]]; then
    echo "tempo sync on: CLAP (blocks of 375) and VST3 (blocks of 64) give one render for one" \
         "song position, and a start half a beat later the same samples after $warm frames"
  else
    echo "tempo sync off: CLAP and VST3 ignore the transport, vibrato-host's samples bit for bit"
  fi
done
