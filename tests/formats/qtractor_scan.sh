#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Qtractor's plug-in scanner (the helper Qtractor runs on each file of its CLAP path) lists both
# CLAP plug-ins: their names, audio inputs and outputs, the seven controls, a window, a state of
# their own (EXT: Qtractor saves the plug-in's settings through it), and real-time safety.
source "$(dirname "$0")/../lv2/common.sh"
SCANNER=/usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan
[[ -x $SCANNER ]] || {
  echo "SKIP: no $SCANNER (Debian's qtractor package)"
  exit 77
}
for row in "mono 1:1" "stereo 2:2"; do
  read -r layout ports <<< "$row"
  file=$LIB/clap/vibrato-$layout.clap
  # (In the sanitizer build the sanitizers' runtimes go first, as an instrumented plug-in needs.)
  listed=$(echo "CLAP:$file" | LD_PRELOAD=${SANITIZER_RUNTIMES:-} ASAN_OPTIONS=detect_leaks=0 \
    timeout 60 "$SCANNER" 2> /dev/null)
  expected="CLAP|Vibrato ($layout)|$ports|0:0|7:0|GUI,EXT,RT|$file|0|"
  [[ $listed == "$expected"* ]] || fail "Qtractor lists '$listed', not '$expected...'"
  echo "Qtractor lists $listed"
done
