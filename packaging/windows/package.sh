#!/bin/sh
# SPDX-License-Identifier: ISC
# The Windows distribution of one build (make windows-package):
#   package.sh SOURCE_DIR BIN_DIR OUT_DIR VERSION OBJCOPY PLATFORM [LIB_DIR VST3_ARCH]
# PLATFORM win32 (the windows preset) packages Plugin.dll and languages/German.dll from BIN_DIR
# with the DAW plug-ins; win64 (the windows64 preset, which builds the DAW plug-ins alone) packages
# those alone, LIB_DIR then required. Writes into OUT_DIR
#   vibrato-VERSION-PLATFORM.zip        win32: Plugin.dll (stripped), languages/German.dll; with
#                                       LIB_DIR (where the build laid out the VST3 and CLAP
#                                       plug-ins) also VST3/NAME.vst3 (the bundles) and
#                                       CLAP/NAME.clap, stripped, for vibrato-mono and -stereo;
#                                       LICENSE.txt and README.txt (README-win64.txt for win64)
#   vibrato-VERSION-PLATFORM-debug.zip  NAME.debug of every stripped DLL, the debug information
#                                       that it names through its .gnu_debuglink
#   vibrato-VERSION-PLATFORM-setup.exe  the NSIS installer of the same files
set -eu
source_dir=$1 bin_dir=$2 out_dir=$3 version=$4 objcopy=$5 platform=$6 lib_dir=${7:-} arch=${8:-}
case $platform in
  win32) readme=README.txt dlls="Plugin.dll languages" ;;
  win64) readme=README-win64.txt dlls="" ;;
  *) echo "package.sh: platform win32 or win64, not '$platform'" >&2; exit 2 ;;
esac
if [ "$platform" = win64 ] && [ -z "$lib_dir" ]; then
  echo "package.sh: win64 packages the VST3 and CLAP plug-ins: LIB_DIR missing" >&2
  exit 2
fi
name=vibrato-$version-$platform
mkdir -p "$out_dir"
out_dir=$(cd "$out_dir" && pwd)
stage=$out_dir/$name
debug=$out_dir/debug
rm -rf "$stage" "$debug" "$out_dir/Plugin.dll.debug" "$out_dir/$name.zip" \
  "$out_dir/$name-debug.zip" "$out_dir/$name-setup.exe"
mkdir -p "$stage" "$debug"

# strip DLL STAGED: the debug information of DLL apart, and a stripped copy STAGED that names it.
strip() {
  debug_file=$debug/$(basename "$2").debug
  "$objcopy" --only-keep-debug "$1" "$debug_file"
  mkdir -p "$(dirname "$2")"
  "$objcopy" --strip-all --add-gnu-debuglink="$debug_file" "$1" "$2"
}
if [ "$platform" = win32 ]; then
  strip "$bin_dir/Plugin.dll" "$stage/Plugin.dll"
  mkdir -p "$stage/languages"
  cp "$bin_dir/languages/German.dll" "$stage/languages/German.dll"
fi
formats=""
if [ -n "$lib_dir" ]; then
  for layout in mono stereo; do
    bundle=vibrato-$layout.vst3/Contents/$arch-win/vibrato-$layout.vst3
    strip "$lib_dir/vst3/$bundle" "$stage/VST3/$bundle"
    strip "$lib_dir/clap/vibrato-$layout.clap" "$stage/CLAP/vibrato-$layout.clap"
  done
  formats="VST3 CLAP"
fi
# Text files with the line ends of the platform.
sed 's/$/\r/' "$source_dir/LICENSE" > "$stage/LICENSE.txt"
sed "s/@VERSION@/$version/g; s/\$/\r/" "$source_dir/packaging/windows/$readme" \
  > "$stage/README.txt"

# Stored with fixed times, so that the same build gives the same zip.
find "$stage" "$debug" -exec touch -d '2000-01-01 00:00:00' {} +
(cd "$stage" && zip -q -X -r "../$name.zip" $dlls $formats LICENSE.txt README.txt)
(cd "$debug" && zip -q -X "../$name-debug.zip" ./*.debug)

makensis -V2 -WX -DVERSION="$version" -D"$platform" -DSTAGE="$stage" \
  -DOUTFILE="$out_dir/$name-setup.exe" ${formats:+-DFORMATS} \
  "$source_dir/packaging/windows/installer.nsi"
ls -l "$out_dir/$name.zip" "$out_dir/$name-debug.zip" "$out_dir/$name-setup.exe"
