#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# The LADSPA plug-ins give vibrato-host's samples: bit for bit through ffmpeg's ladspa filter; through
# sox, which carries samples as 32-bit integers, bit for bit against vibrato-host's output taken
# through the same sox conversion (and its input too). applyplugin writes 16-bit files only, so
# it is run for its exit status and its output's length. No host here compensates latency.
source "$(dirname "$0")/common.sh"

cd "$WORK"
make_input stereo.wav 48000 2 0.4
sox stereo.wav mono.wav remix 1

for values in "2.3 70 30" "0.1 100 100" "10 0 1"; do
  read -r rate mix depth <<< "$values"
  for file in mono stereo; do
    label=vibrato_$file
    host_reference $file.wav ref.wav "$rate" "$mix" "$depth"
    ffmpeg -nostdin -hide_banner -loglevel error -y -i $file.wav \
      -af "ladspa=f=vibrato:p=$label:c=c0=$rate|c1=$mix|c2=$depth" -c:a pcm_f32le ffmpeg.wav
    same_audio ref.wav ffmpeg.wav

    sox $file.wav through-sox.wav
    host_reference through-sox.wav ref-sox.wav "$rate" "$mix" "$depth"
    sox -V1 ref-sox.wav ref-sox-sox.wav
    sox through-sox.wav -e floating-point -b 32 sox.wav ladspa vibrato.so $label "$rate" "$mix" \
      "$depth"
    same_audio ref-sox-sox.wav sox.wav

    # applyplugin wants a value for every control: a depth range of 0 follows the depth.
    applyplugin $file.wav applyplugin.wav vibrato.so $label "$rate" "$mix" "$depth" 0 > /dev/null
    [[ $(soxi -s applyplugin.wav) == $(soxi -s $file.wav) ]] || fail "applyplugin: wrong length"
  done
  echo "rate $rate, mix $mix, depth $depth: ffmpeg and sox identical, applyplugin ran"
done

# The latency output needs no value from sox, and the defaults serve when none is given.
sox stereo.wav -e floating-point -b 32 defaults.wav ladspa vibrato.so vibrato_stereo
