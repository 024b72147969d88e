# SPDX-License-Identifier: ISC
# Sourced by the tests that run a whole host (Ardour, Audacity), after common.sh. Such hosts die
# now and then on their own; a test runs such a session once more, while a crash inside the
# plug-in fails at once. Whose crash it was is read from the core the host leaves: cores are on
# for the test's processes, the kernel's core_pattern "core" puts them in the crashing process's
# folder, and gdb walks the stack of the thread that took the signal (crash_origin.py). A frame in
# the LV2 bundle's or the LADSPA library's object makes it the plug-in's crash. Where cores go
# elsewhere (a core_pattern that pipes them to a collector) no crash can be told apart, and every
# one fails.
#
# What this cannot see: a plug-in that corrupts the heap and leaves before the host trips over
# it. lv2apply_valgrind.sh runs the plug-in under valgrind for that.

ulimit -c unlimited 2> /dev/null || ulimit -c "$(ulimit -H -c)"
OURS=$BUNDLE/vibrato.so:$LIB/ladspa/vibrato.so
CRASH_ORIGIN_SCRIPT=$(dirname "$(realpath "${BASH_SOURCE[0]}")")/crash_origin.py

# signal_name STATUS: the signal of a shell exit status above 128.
signal_name() {
  echo "SIG$(kill -l $(($1 - 128)) 2> /dev/null || echo $(($1 - 128)))"
}

# crash_origin FOLDER: for the newest core under FOLDER, which it then removes: prints gdb's
# frames and ends with "plug-in", "host" or "unknown: WHY" on the last line.
crash_origin() {
  local core
  core=$(find "$1" -maxdepth 3 -type f \( -name core -o -name 'core.[0-9]*' \) -printf '%T@ %p\n' \
    2> /dev/null | sort -n | tail -n 1 | cut -d' ' -f2-)
  if [[ -z $core ]]; then
    echo "unknown: no core under $1 (core_pattern: $(cat /proc/sys/kernel/core_pattern))"
    return
  fi
  local exe
  exe=$(file -b "$core" | sed -n "s/.*execfn: '\([^']*\)'.*/\1/p")
  if [[ -z $exe || ! -x $exe ]]; then
    rm -f "$core"
    echo "unknown: the core names no executable"
    return
  fi
  local report
  report=$(OURS=$OURS gdb -batch -nx -q -x "$CRASH_ORIGIN_SCRIPT" "$exe" "$core" 2> /dev/null |
    grep -E '^(frame|origin): ' || true)
  rm -f "$core"
  grep '^frame: ' <<< "$report" || true
  local origin
  origin=$(sed -n 's/^origin: //p' <<< "$report")
  echo "${origin:-unknown: gdb could not read the core of $exe}"
}

# host_crashed WHAT STATUS FOLDER: WHAT (a host's run) ended with STATUS, above 128, and left its
# core under FOLDER. Fails the test when the crash was the plug-in's or cannot be told; returns
# when it was the host's own, having said so.
host_crashed() {
  local signal verdict
  signal=$(signal_name "$2")
  verdict=$(crash_origin "$3")
  sed -n 's/^frame: /  /p' <<< "$verdict" >&2
  verdict=$(tail -n 1 <<< "$verdict")
  case $verdict in
    host) echo "note: $1 died of $signal in the host's own code, not in the plug-in" >&2 ;;
    plug-in) fail "$1 died of $signal inside the plug-in" ;;
    *) fail "$1 died of $signal; whose crash it was is not known (${verdict#unknown: })" ;;
  esac
}
