#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# host_crash.sh tells a crash of the plug-in from a host's own: crashing_host dies inside the
# plug-in's run(), in its own code, and by abort(), and each core is read as whose it was; then
# host_crashed lets the host's own crash pass and fails on the plug-in's.
# Usage: crash_origin.sh BIN_DIR LIB_DIR
source "$(dirname "$0")/common.sh"
source "$(dirname "$0")/host_crash.sh"
# The sanitizers catch the fault themselves and exit, leaving no signal and no core.
if [[ ${VIBRATO_SANITIZED:-} == 1 ]]; then
  echo "SKIP: the sanitizers report faults themselves"
  exit 77
fi
command -v gdb > /dev/null || { echo "SKIP: gdb is not installed"; exit 77; }
[[ $(ulimit -c) != 0 ]] || { echo "SKIP: cores are off (ulimit -H -c is 0)"; exit 77; }
[[ $(cat /proc/sys/kernel/core_pattern) != '|'* ]] ||
  { echo "SKIP: core_pattern pipes cores away: $(cat /proc/sys/kernel/core_pattern)"; exit 77; }

cd "$WORK"
# crash HOW: crashing_host's status after dying HOW, which must be a signal.
crash() {
  local status=0
  "$BIN/crashing_host" "$BUNDLE/vibrato.so" "$BUNDLE/" "$1" 2> crash.log || status=$?
  ((status > 128)) || { cat crash.log >&2; fail "crashing_host $1 ended with $status, not of a signal"; }
  echo "$status"
}

for row in plug-in:plug-in host:host abort:host; do  # how it dies : whose crash that is
  how=${row%%:*} expected=${row#*:}
  crash "$how" > /dev/null
  report=$(crash_origin "$WORK")
  verdict=$(tail -n 1 <<< "$report")
  [[ $verdict == "$expected" ]] || { echo "$report" >&2; fail "a crash in the $how taken for: $verdict"; }
  [[ -z $(find "$WORK" -name 'core*' -type f) ]] || fail "the core of the $how crash is left behind"
  echo "crashing_host dying ($how): read as the ${verdict}'s crash, from these frames:"
  sed -n 's/^frame: /  /p' <<< "$report"
done

# What the host tests do with each: the host's own crash passes with a note, the plug-in's fails.
status=$(crash host)
host_crashed "crashing_host" "$status" "$WORK" 2> note.log
grep -q "^note: crashing_host died of SIGSEGV in the host's own code" note.log ||
  fail "the host's own crash was not noted: $(cat note.log)"
status=$(crash plug-in)
if (host_crashed "crashing_host" "$status" "$WORK") 2> fail.log; then
  fail "a crash inside the plug-in passed"
fi
grep -q "FAIL: crashing_host died of SIGSEGV inside the plug-in" fail.log ||
  fail "the plug-in's crash failed for another reason: $(cat fail.log)"
echo "host_crashed: the host's own crash passes with a note, the plug-in's fails"
