# SPDX-License-Identifier: ISC
# Sourced by the tests that export an Ardour session, after common.sh: the function ardour makes,
# reopens and exports one session of ardour_session.lua, beside this file.
source "$(dirname "${BASH_SOURCE[0]}")/host_crash.sh"
need_ardour_lua
SCRIPT=$(dirname "$(realpath "${BASH_SOURCE[0]}")")/ardour_session.lua
# A crash inside the VST3 plug-in is the plug-in's too.
OURS+=:$LIB/vst3/vibrato-stereo.vst3/Contents/x86_64-linux/vibrato-stereo.so

# Ardour's configuration, plug-in cache and export presets stay inside the work folder; the
# preset exports 32-bit float WAV at the session's rate, undithered, unnormalised.
export XDG_CONFIG_HOME=$WORK/config
mkdir -p "$XDG_CONFIG_HOME/ardour7/export"
cat > "$XDG_CONFIG_HOME/ardour7/export/float.format" << 'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<ExportFormatSpecification name="Float WAV" id="5a0f4c1e-6f0c-4a37-9b7e-0c1d2e3f4a5b" with-cue="false" with-toc="false" with-mp4chaps="false" command="" analyse="false" soundcloud-upload="false">
  <Encoding id="F_WAV" type="T_Sndfile" extension="wav" name="WAV" has-sample-format="true" channel-limit="256"/>
  <SampleRate rate="1"/>
  <SRCQuality quality="SRC_SincBest"/>
  <EncodingOptions>
    <Option name="sample-format" value="SF_Float"/>
    <Option name="dithering" value="D_None"/>
    <Option name="tag-metadata" value="false"/>
    <Option name="tag-support" value="false"/>
    <Option name="broadcast-info" value="false"/>
  </EncodingOptions>
  <Processing>
    <Normalize enabled="false" loudness="no" dbfs="0" lufs="-23" dbtp="-1"/>
    <Silence>
      <Start><Trim enabled="false"/><Add enabled="false"><Duration format="Timecode" hours="0" minutes="0" seconds="0" frames="0"/></Add></Start>
      <End><Trim enabled="false"/><Add enabled="false"><Duration format="Timecode" hours="0" minutes="0" seconds="0" frames="0"/></Add></End>
    </Silence>
  </Processing>
</ExportFormatSpecification>
EOF
cat > "$XDG_CONFIG_HOME/ardour7/export/float.preset" << 'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="7c3e1b52-2d4f-4e8a-a1b6-9f0e8d7c6b5a" name="Float WAV">
  <ExportFormat id="5a0f4c1e-6f0c-4a37-9b7e-0c1d2e3f4a5b"/>
  <ExportFilename>
    <Folder relative="1" path="export"/>
    <Field name="label" enabled="1"/>
  </ExportFilename>
</ExportPreset>
EOF

# ardour NAME RATE MIX DEPTH [LANE...]: NAME.wav is Ardour's export of tone.wav ($frames frames)
# through the plug-in $PLUGIN of type $PLUGIN_TYPE (the LV2 one, $STEREO, when unset), NAME.log
# what the session printed; each LANE (SYMBOL=FRAME:VALUE,...) automates a control during the
# export. Prints the latency Ardour read from the plug-in.
# Ardour 7.3's Lua tool dies now and then on a corrupted heap (glibc aborts, or a segfault), more
# often without our plug-in in the session than with it (17 runs of 40 against 3 of 40), and
# valgrind finds nothing wrong in the plug-in's run. A session whose Lua tool dies of a signal in
# its own code runs again from a fresh folder (host_crash.sh), up to five runs, and five such
# deaths are a skip: on a loaded machine one session in four or five has died, three in a row
# once in 24 sessions. A crash inside the plug-in and a failed check in the session script fail
# at once.
ardour() {
  local attempt status exported
  for attempt in 1 2 3 4 5; do
    rm -rf "$1" "$1-export"
    mkdir "$1-export"
    status=0
    "$ARDOUR_LUA" "$SCRIPT" "$WORK/$1" "$WORK/tone.wav" "$frames" "$WORK/$1-export" \
      "${PLUGIN:-$STEREO}" "$2" "$3" "$4" "${@:5}" > "$1.log" 2>&1 || status=$?
    if ((status > 128)); then
      host_crashed "Ardour's session $1 (run $attempt)" "$status" "$WORK"
      if ((attempt == 5)); then
        echo "SKIP: Ardour's Lua tool died in its own code in all five runs of session $1" >&2
        exit 77
      fi
      echo "note: session $1 runs once more" >&2
      continue
    fi
    ((status == 0)) || { cat "$1.log" >&2; fail "Ardour: session $1 failed ($status)"; }
    exported=("$1-export"/*.wav)
    [[ ${#exported[@]} == 1 && -f ${exported[0]} ]] || { cat "$1.log" >&2; fail "$1: no export"; }
    # Every input here sounds from its first frames. With other Ardour sessions running beside
    # it on a loaded machine (seen: 4 of 6 runs while another clone's tests ran Ardour too, none
    # of 12 without), an export came out silent from its first frame to its last: such an export
    # is made again.
    [[ $(sox "${exported[0]}" -n stat 2>&1 | awk '/^Maximum amplitude/ { print $3 }') != \
       0.000000 ]] && break
    ((attempt < 5)) || fail "$1: Ardour exported silence in all five runs"
    echo "note: Ardour exported silence in session $1 (run $attempt); it runs once more" >&2
  done
  mv "${exported[0]}" "$1.wav"
  grep -qx "processor: Vibrato (stereo)" "$1.log" ||
    { cat "$1.log" >&2; fail "$1: the plug-in is not among the track's processors"; }
  # The reopened session holds the controls it was given (values that floats hold exactly).
  for expected in "rate $2" "mix $3" "depth $4"; do
    grep -qx "control: $expected" "$1.log" ||
      { cat "$1.log" >&2; fail "$1: the reopened plug-in does not have $expected"; }
  done
  sed -n 's/^latency: //p' "$1.log"
}

