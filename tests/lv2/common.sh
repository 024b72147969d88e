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
# KEEP_WORK=DIR leaves a copy of the work folder in DIR, to look into a run afterwards.
WORK=$(mktemp -d)
trap '[[ -n ${KEEP_WORK:-} ]] && cp -r "$WORK" "$KEEP_WORK"; rm -rf "$WORK"' EXIT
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

# start_jack_server PERIOD: a dummy JACK server at 48 kHz and PERIOD frames, ready when it
# returns, its process JACKD_PID; it is the caller's to stop. JACK keeps a table of eight servers
# for the whole machine, and a server that dies without signing off (killed) keeps its entry until
# a server of the same name starts: named after the build tree, the server of a run takes back
# the entry that an earlier, killed run left. A start that fails (the table held by servers that
# run, or two servers starting at once) is tried again for a minute. A client may take 10 s over a
# cycle before the server closes it (500 ms by default, which a loaded machine overruns).
start_jack_server() {
  export JACK_DEFAULT_SERVER=vibrato-test-$(cksum <<< "$BIN" | cut -d ' ' -f 1)
  export JACK_NO_AUDIO_RESERVATION=1
  local deadline=$((SECONDS + 60))
  for (( ; ; )); do
    jackd -n "$JACK_DEFAULT_SERVER" --no-realtime -t 10000 -d dummy -r 48000 -p "$1" \
      > "$WORK/jackd.log" 2>&1 &
    JACKD_PID=$!
    for _ in $(seq 100); do
      kill -0 "$JACKD_PID" 2> /dev/null || break
      jack_lsp > /dev/null 2>&1 && return 0
      sleep 0.1
    done
    kill "$JACKD_PID" 2> /dev/null || true
    wait "$JACKD_PID" 2> /dev/null || true
    if ((SECONDS >= deadline)); then
      cat "$WORK/jackd.log" >&2
      fail "the dummy JACK server did not start within a minute"
    fi
    echo "note: the JACK server did not start ($(grep -m 1 -iE 'too many|already|error' \
      "$WORK/jackd.log" || echo 'no reason given')); it starts again" >&2
    sleep 1
  done
}
