#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# lv2apply under valgrind's memcheck with the stereo plug-in at the longest delay: no invalid
# access, no use of uninitialised values, no leak (definite or possible leaks count as errors),
# and still vibrato-host's samples.
source "$(dirname "$0")/common.sh"

if [[ -n ${VIBRATO_SANITIZED:-} ]]; then
  echo "skipped: valgrind cannot run a sanitizer build; there the other host tests run under ASan"
  exit 77
fi

cd "$WORK"
make_input stereo.wav 96000 2 0.2
host_reference stereo.wav ref.wav 3.3 60 100
valgrind --error-exitcode=99 --leak-check=full --log-file=memcheck.log \
  lv2apply -i stereo.wav -o out.wav -c rate 3.3 -c mix 60 -c depth 100 -c depth_range 100 "$STEREO" \
  || { cat memcheck.log; fail "memcheck reported errors"; }
same_audio ref.wav out.wav
grep 'ERROR SUMMARY' memcheck.log
