#!/bin/sh
# SPDX-License-Identifier: ISC
# ProcessStream's wall time on the same input: Plugin.dll (32-bit, under Wine) against Plugin.so,
# the two programs taking turns in one run, and the ratio of their medians.
#   bench/windows.sh LINUX_BIN WINDOWS_BIN   (default build/bin build-win32/bin)
# ROUNDS (default 5) turns each; AUDIO_SECONDS (default 1800) of stereo at 44.1 kHz in blocks of
# 4096 frames per turn. Wine runs in a fresh prefix under WORK (default bench/out/wine).
set -eu
linux_bin=${1:-build/bin}
windows_bin=$(cd "${2:-build-win32/bin}" && pwd)
rounds=${ROUNDS:-5}
audio=${AUDIO_SECONDS:-1800}
work=${WORK:-bench/out}/wine
rm -rf "$work"
mkdir -p "$work"
export WINEPREFIX=$(cd "$work" && pwd)/prefix WINEARCH=win32 WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
trap 'wineserver -k 2>/dev/null || true' EXIT
(wineserver -p && wine wineboot -i) </dev/null >/dev/null 2>&1

: >"$work/linux" && : >"$work/windows"
for round in $(seq 1 "$rounds"); do
  "$linux_bin/stream_timing" "$audio" 2 4096 | cut -d' ' -f1 >>"$work/linux"
  wine "$windows_bin/stream_timing.exe" "$audio" 2 4096 </dev/null | tr -d '\r' |
    cut -d' ' -f1 >>"$work/windows"
  echo "round $round: Plugin.so $(tail -n1 "$work/linux") ns/frame," \
    "Plugin.dll under Wine $(tail -n1 "$work/windows") ns/frame"
done
median() { sort -n "$1" | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
so=$(median "$work/linux")
dll=$(median "$work/windows")
echo "median ns/frame: Plugin.so $so, Plugin.dll under Wine $dll;" \
  "ratio dll/so $(awk -v a="$dll" -v b="$so" 'BEGIN {printf "%.2f", a/b}')"
