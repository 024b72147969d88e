#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# The LV2 plug-ins in lv2apply, lv2file, ffmpeg and GStreamer give vibrato-host's samples bit for
# bit, at every block size, in place and out of place, with the controls they are given (the
# depth range equal to the depth) and the defaults for the rest. None of these hosts compensates latency: their output starts with the
# plug-in's delay, as vibrato-host's does.
source "$(dirname "$0")/common.sh"
# GStreamer's registry of this run only, so that it sees our bundle as it is now.
export GST_REGISTRY=$WORK/gstreamer-registry.bin

cd "$WORK"
make_input mono.wav 44100 1 0.4
make_input stereo.wav 48000 2 0.4

# A rate whose float is not the decimal (2.3 arrives as 2.2999999523) and a mix and depth off
# their defaults; then the ends of every range.
for values in "2.3 70 30" "0.1 100 100" "10 0 1" "7.77 33 64"; do
  read -r rate mix depth <<< "$values"
  for file in mono stereo; do
    uri=$([[ $file == mono ]] && echo "$MONO" || echo "$STEREO")
    host_reference $file.wav ref.wav "$rate" "$mix" "$depth"

    lv2apply -i $file.wav -o lv2apply.wav -c rate "$rate" -c mix "$mix" -c depth "$depth" -c depth_range "$depth" "$uri"
    same_audio ref.wav lv2apply.wav

    for block in 1 64 4096 8192; do
      lv2file -i $file.wav -o lv2file.wav -b $block -p rate:"$rate" -p mix:"$mix" \
        -p depth:"$depth" -p depth_range:"$depth" "$uri" > /dev/null
      same_audio ref.wav lv2file.wav
    done

    # ffmpeg runs the plug-in in place on its own frames; asetnsamples makes them 1000 frames
    # long with a short last one.
    controls="c=rate=$rate|mix=$mix|depth=$depth|depth_range=$depth"
    escaped=${uri//:/\\\\:}
    for chain in "lv2=p=$escaped:$controls" "asetnsamples=n=1000:p=0,lv2=p=$escaped:$controls"; do
      ffmpeg -nostdin -hide_banner -loglevel error -y -i $file.wav -af "$chain" -c:a pcm_f32le \
        ffmpeg.wav
      same_audio ref.wav ffmpeg.wav
    done

    # GStreamer names the element after the URI and the properties after the ports' symbols. It
    # makes a toggled port a boolean property that starts false whatever the port's default, so
    # a pipeline sets enabled=true (docs/daw.md).
    gst-launch-1.0 -q filesrc location=$file.wav ! wavparse ! audioconvert ! \
      "${uri//:/-}" rate="$rate" mix="$mix" depth="$depth" depth-range="$depth" enabled=true ! \
      audioconvert ! audio/x-raw,format=F32LE ! wavenc ! filesink location=gstreamer.wav
    same_audio ref.wav gstreamer.wav
  done
  echo "rate $rate, mix $mix, depth $depth: lv2apply, lv2file (1/64/4096/8192), ffmpeg, GStreamer identical"
done

# Without enabled=true GStreamer starts the plug-in bypassed, as it reads the toggle: the output is
# the input delayed by the latency, and lv2apply with enabled 0 gives the same.
lv2apply -i stereo.wav -o bypassed.wav -c enabled 0 "$STEREO"
gst-launch-1.0 -q filesrc location=stereo.wav ! wavparse ! audioconvert ! "${STEREO//:/-}" ! \
  audioconvert ! audio/x-raw,format=F32LE ! wavenc ! filesink location=gstreamer.wav
same_audio bypassed.wav gstreamer.wav
echo "GStreamer without enabled=true: bypassed, as lv2apply with enabled 0"
