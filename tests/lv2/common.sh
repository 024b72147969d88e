# SPDX-License-Identifier: ISC
# Sourced by the host tests: BIN (vibrato-host, compare_audio), the built bundle and LADSPA
# folder, a work folder that goes when the test ends, and the test's input files.
# Usage from a test: source common.sh BIN_DIR LIB_DIR
set -euo pipefail

BIN=$(realpath "${1:?BIN_DIR}")
LIB=$(realpath "${2:?LIB_DIR}")
BUNDLE=$LIB/lv2/vibrato.lv2
MONO=urn:kelvora:vibrato:mono
STEREO=urn:kelvora:vibrato:stereo
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
# Only our bundle: every entry of an LV2_PATH folder is read as a bundle.
export LV2_PATH=$LIB/lv2
export LADSPA_PATH=$LIB/ladspa
# vibrato-host's machine root (registry, shared data) stays inside the work folder.
export WINAPI_PREFIX=$WORK/machine

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# make_input FILE RATE CHANNELS SECONDS: float WAV, a sine under noise, the same each time.
make_input() {
  sox -R -n -r "$2" -c "$3" -e floating-point -b 32 "$1" synth "$4" sine 330 whitenoise \
    gain -8 2> /dev/null
}

# host_reference IN OUT RATE MIX DEPTH: what vibrato-host makes of IN with these values.
host_reference() {
  "$BIN/vibrato-host" process "$1" "$2" --no-tail --quiet --rate "$3" --mix "$4" --depth "$5"
}

same_audio() {
  "$BIN/compare_audio" "$@" > /dev/null || fail "$2 differs from $1"
}

# Sets ARDOUR_LUA to Ardour's headless Lua session tool, or skips the test where it cannot run:
# not installed, or with the sanitizers' runtimes preloaded, where it hangs before its first line
# (seen: nothing in 100 s, 0.02 s of CPU).
need_ardour_lua() {
  ARDOUR_LUA=$(command -v ardour7-lua) || {
    echo "SKIP: no ardour7-lua (Debian's ardour package)"
    exit 77
  }
  if [[ ${VIBRATO_SANITIZED:-} == 1 ]]; then
    echo "SKIP: ardour7-lua does not start with the sanitizers' runtimes preloaded"
    exit 77
  fi
}
