#!/bin/sh
# SPDX-License-Identifier: ISC
# The Windows distribution from a windows-preset build (make windows-package):
#   package.sh SOURCE_DIR BIN_DIR OUT_DIR VERSION OBJCOPY
# writes into OUT_DIR
#   vibrato-VERSION-win32.zip        Plugin.dll (stripped), languages/German.dll, LICENSE.txt,
#                                    README.txt
#   vibrato-VERSION-win32-debug.zip  Plugin.dll.debug, the debug information that Plugin.dll
#                                    names through its .gnu_debuglink
#   vibrato-VERSION-win32-setup.exe  the NSIS installer of the same files
set -eu
source_dir=$1 bin_dir=$2 out_dir=$3 version=$4 objcopy=$5
name=vibrato-$version-win32
mkdir -p "$out_dir"
out_dir=$(cd "$out_dir" && pwd)
stage=$out_dir/$name
rm -rf "$stage" "$out_dir/$name.zip" "$out_dir/$name-debug.zip" "$out_dir/$name-setup.exe"
mkdir -p "$stage/languages"

# The debug information apart, and a stripped DLL that names it.
"$objcopy" --only-keep-debug "$bin_dir/Plugin.dll" "$out_dir/Plugin.dll.debug"
"$objcopy" --strip-all --add-gnu-debuglink="$out_dir/Plugin.dll.debug" "$bin_dir/Plugin.dll" \
  "$stage/Plugin.dll"
cp "$bin_dir/languages/German.dll" "$stage/languages/German.dll"
# Text files with the line ends of the platform.
sed 's/$/\r/' "$source_dir/LICENSE" > "$stage/LICENSE.txt"
sed "s/@VERSION@/$version/g; s/\$/\r/" "$source_dir/packaging/windows/README.txt" \
  > "$stage/README.txt"

# Stored with fixed times, so that the same build gives the same zip.
find "$stage" "$out_dir/Plugin.dll.debug" -exec touch -d '2000-01-01 00:00:00' {} +
(cd "$stage" && zip -q -X -r "../$name.zip" Plugin.dll languages LICENSE.txt README.txt)
(cd "$out_dir" && zip -q -X "$name-debug.zip" Plugin.dll.debug)

makensis -V2 -WX -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$out_dir/$name-setup.exe" \
  "$source_dir/packaging/windows/installer.nsi"
ls -l "$out_dir/$name.zip" "$out_dir/$name-debug.zip" "$out_dir/$name-setup.exe"
