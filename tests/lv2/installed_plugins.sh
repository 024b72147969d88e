#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# The plug-ins where users put them, found by the hosts' default search paths: `cmake --install`
# into a prefix (lib/lv2/vibrato.lv2 and lib/ladspa/vibrato.so under it), and the README's copy
# into ~/.lv2 and ~/.ladspa. From each place lv2apply and ffmpeg's ladspa filter give
# vibrato-host's samples. Usage: installed_plugins.sh BIN_DIR LIB_DIR BUILD_DIR
source "$(dirname "$0")/common.sh"
build=$(realpath "${3:?BUILD_DIR}")

cd "$WORK"
make_input in.wav 48000 2 0.2
host_reference in.wav ref.wav 2.3 70 30

cmake --install "$build" --prefix "$WORK/prefix" > install.log 2>&1 || { cat install.log; fail "install"; }
for file in lv2/vibrato.lv2/manifest.ttl lv2/vibrato.lv2/vibrato.ttl lv2/vibrato.lv2/vibrato.so \
  lv2/vibrato.lv2/presets/singer.ttl ladspa/vibrato.so; do
  [[ -f prefix/lib/$file ]] || fail "cmake --install put no lib/$file"
done

mkdir -p home/.lv2 home/.ladspa
cp -r "$BUNDLE" home/.lv2/
cp "$LIB/ladspa/vibrato.so" home/.ladspa/

check() {  # NAME: lv2apply and ffmpeg with the environment set by the caller
  lv2apply -i in.wav -o lv2apply.wav -c rate 2.3 -c mix 70 -c depth 30 -c depth_range 30 "$STEREO" ||
    fail "$1: lv2apply"
  same_audio ref.wav lv2apply.wav
  ffmpeg -nostdin -hide_banner -loglevel error -y -i in.wav \
    -af 'ladspa=f=vibrato:p=vibrato_stereo:c=c0=2.3|c1=70|c2=30' -c:a pcm_f32le ffmpeg.wav ||
    fail "$1: ffmpeg ladspa"
  same_audio ref.wav ffmpeg.wav
  echo "$1: lv2apply and ffmpeg's ladspa filter identical to vibrato-host"
}
(LV2_PATH=$WORK/prefix/lib/lv2 LADSPA_PATH=$WORK/prefix/lib/ladspa check "cmake --install")
# No search path set: ~/.lv2 and ~/.ladspa are among the defaults of lilv and of ffmpeg.
(unset LV2_PATH LADSPA_PATH; HOME=$WORK/home check "~/.lv2 and ~/.ladspa")
