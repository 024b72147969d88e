#!/bin/sh
# SPDX-License-Identifier: ISC
# The processor's cosines and long streams through the plug-in give the same bits on Windows as on
# Linux: samples_digest (tests/dsp/SamplesDigest.cpp) from the Linux build and from the Windows
# build under Wine, compared line by line.
#   same_samples.sh LINUX_SAMPLES_DIGEST WINDOWS_SAMPLES_DIGEST_EXE
# Exit 77 (skipped) when the Linux build is not there.
set -eu
linux=$1
windows=$2
if [ ! -x "$linux" ]; then
  echo "no Linux build of samples_digest at $linux (build the dev preset first): not compared"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$linux" all >"$work/linux"
wine "$windows" all </dev/null | tr -d '\r' >"$work/windows"
echo "Linux:"
cat "$work/linux"
# Eight groups of cosines and five streams, and at least 10^8 phases among the cosines.
lines=$(wc -l <"$work/linux")
phases=$(awk '/^cosines-/ {n += $2} END {print n + 0}' "$work/linux")
if [ "$lines" -ne 13 ] || [ "$phases" -lt 100000000 ]; then
  echo "the Linux digest has $lines lines and $phases phases, not 13 and >= 10^8"
  exit 1
fi
if ! diff -u "$work/linux" "$work/windows"; then
  echo "Plugin.dll under Wine differs from Plugin.so"
  exit 1
fi
echo "the same on Windows: $lines lines, $phases cosine phases"
