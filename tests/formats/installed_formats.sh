#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# VST3, CLAP and the JACK programs where `cmake --install` puts them: lib/vst3/NAME.vst3 and
# lib/clap/NAME.clap, the programs in bin/, each finding the product's libraries from there. The
# installed CLAP plug-in gives vibrato-host's samples; Ardour's VST3 scanner lists the installed
# bundles. Usage: installed_formats.sh BIN_DIR LIB_DIR BUILD_DIR
source "$(dirname "$0")/../lv2/common.sh"
build=$(realpath "${3:?BUILD_DIR}")
cd "$WORK"
cmake --install "$build" --prefix "$WORK/prefix" > install.log 2>&1 || { cat install.log; fail "install"; }
make_input in.wav 48000 2 0.2
host_reference in.wav ref.wav 2.3 70 30

for layout in mono stereo; do
  bundle=prefix/lib/vst3/vibrato-$layout.vst3
  for file in $bundle/Contents/x86_64-linux/vibrato-$layout.so prefix/lib/clap/vibrato-$layout.clap \
    prefix/bin/vibrato-jack-$layout prefix/share/man/man1/vibrato-jack-$layout.1.gz; do
    [[ -f $file ]] || fail "cmake --install put no ${file#prefix/}"
  done
  for file in $bundle/Contents/x86_64-linux/vibrato-$layout.so prefix/lib/clap/vibrato-$layout.clap \
    prefix/bin/vibrato-jack-$layout; do
    missing=$(ldd "$file" | grep 'not found' || true)
    [[ -z $missing ]] || fail "${file#prefix/} misses $missing"
    ldd "$file" | grep "$WORK/prefix/.*libwinapi.so" > /dev/null ||
      fail "${file#prefix/} does not take the installed libwinapi.so"
  done
done
"$BIN/clap_host" prefix/lib/clap/vibrato-stereo.clap com.kelvora.vibrato.stereo in.wav clap.wav \
  --set Rate=2.3 --set Mix=70 --set Depth=30 --set "Depth range=30" > /dev/null
same_audio ref.wav clap.wav
echo "installed CLAP plug-in: vibrato-host's samples bit for bit"

scanner=/usr/lib/ardour7/ardour-vst3-scanner
if [[ ${VIBRATO_SANITIZED:-} == 1 ]]; then
  # Seen: the scanner hangs with the sanitizers' runtimes preloaded, as ardour7-lua does.
  echo "not here: Ardour's VST3 scanner does not run with the sanitizers' runtimes preloaded"
elif [[ -x $scanner ]]; then
  for layout in mono stereo; do
    XDG_CACHE_HOME=$WORK/cache LD_LIBRARY_PATH=/usr/lib/ardour7 "$scanner" -v \
      prefix/lib/vst3/vibrato-$layout.vst3 > scan.log 2>&1 || { cat scan.log; fail "scanner"; }
    grep -q "Found Plugin: Vibrato ($layout)" scan.log || { cat scan.log; fail "not scanned"; }
    grep -q 'vendor="Kelvora Ltd (CY)"' scan.log || { cat scan.log; fail "vendor"; }
    echo "Ardour's VST3 scanner lists the installed Vibrato ($layout): $(grep -o 'uid="[^"]*"' scan.log)"
  done
fi
