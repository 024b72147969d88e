#!/bin/sh
# SPDX-License-Identifier: ISC
# The Windows distribution from a windows-preset build (make windows-package):
#   package.sh SOURCE_DIR BIN_DIR OUT_DIR VERSION OBJCOPY [LIB_DIR VST3_ARCH]
# writes into OUT_DIR
#   vibrato-VERSION-win32.zip        Plugin.dll (stripped), languages/German.dll, LICENSE.txt,
#                                    README.txt; with LIB_DIR (where the build laid out the VST3
#                                    and CLAP plug-ins) also VST3/NAME.vst3 (the bundles) and
#                                    CLAP/NAME.clap, stripped, for vibrato-mono and -stereo
#   vibrato-VERSION-win32-debug.zip  Plugin.dll.debug (and NAME.vst3.debug, NAME.clap.debug), the
#                                    debug information that each stripped DLL names through its
#                                    .gnu_debuglink
#   vibrato-VERSION-win32-setup.exe  the NSIS installer of the same files
set -eu
source_dir=$1 bin_dir=$2 out_dir=$3 version=$4 objcopy=$5 lib_dir=${6:-} arch=${7:-}
name=vibrato-$version-win32
mkdir -p "$out_dir"
out_dir=$(cd "$out_dir" && pwd)
stage=$out_dir/$name
debug=$out_dir/debug
rm -rf "$stage" "$debug" "$out_dir/Plugin.dll.debug" "$out_dir/$name.zip" \
  "$out_dir/$name-debug.zip" "$out_dir/$name-setup.exe"
mkdir -p "$stage/languages" "$debug"

# strip DLL STAGED: the debug information of DLL apart, and a stripped copy STAGED that names it.
strip() {
  debug_file=$debug/$(basename "$2").debug
  "$objcopy" --only-keep-debug "$1" "$debug_file"
  mkdir -p "$(dirname "$2")"
  "$objcopy" --strip-all --add-gnu-debuglink="$debug_file" "$1" "$2"
}
strip "$bin_dir/Plugin.dll" "$stage/Plugin.dll"
formats=""
if [ -n "$lib_dir" ]; then
  for layout in mono stereo; do
    bundle=vibrato-$layout.vst3/Contents/$arch-win/vibrato-$layout.vst3
    strip "$lib_dir/vst3/$bundle" "$stage/VST3/$bundle"
    strip "$lib_dir/clap/vibrato-$layout.clap" "$stage/CLAP/vibrato-$layout.clap"
  done
  formats="VST3 CLAP"
fi
cp "$bin_dir/languages/German.dll" "$stage/languages/German.dll"
# Text files with the line ends of the platform.
sed 's/$/\r/' "$source_dir/LICENSE" > "$stage/LICENSE.txt"
sed "s/@VERSION@/$version/g; s/\$/\r/" "$source_dir/packaging/windows/README.txt" \
  > "$stage/README.txt"

# Stored with fixed times, so that the same build gives the same zip.
find "$stage" "$debug" -exec touch -d '2000-01-01 00:00:00' {} +
(cd "$stage" && zip -q -X -r "../$name.zip" Plugin.dll languages $formats LICENSE.txt README.txt)
(cd "$debug" && zip -q -X "../$name-debug.zip" ./*.debug)

makensis -V2 -WX -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$out_dir/$name-setup.exe" \
  ${formats:+-DFORMATS} "$source_dir/packaging/windows/installer.nsi"
ls -l "$out_dir/$name.zip" "$out_dir/$name-debug.zip" "$out_dir/$name-setup.exe"
