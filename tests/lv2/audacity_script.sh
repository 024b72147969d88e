#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Audacity runs the stereo plug-ins, LV2 and LADSPA, driven through its scripting module
# (mod-script-pipe) on a virtual X server, each in a profile of its own: it imports a stereo
# file, applies the plug-in, exports a float WAV and quits. Its output has lv2apply's samples bit
# for bit for the same controls; Audacity 3.2.4 compensates neither plug-in's latency, so its
# output starts with the delay, as lv2apply's does. Two depths give two outputs, a factory preset
# gives what lv2file makes of it, and the defaults Audacity reads are the plug-ins' own.
#
# Audacity 3.2.4 ignores the values a script gives an LV2 or LADSPA effect ("Vibrato(stereo):
# Depth=30" runs the last settings used), so the controls reach the plug-in as user presets in
# the profile, applied with Use_Preset. Audacity also starts its scripting only once its start-up
# dialogs are closed, and lists plug-ins it cannot load (lv2-dev's eg-sampler, here) in one: a
# first run registers the plug-ins and is stopped, and the second starts without the dialog.
#
# Audacity 3.2.4 now and then (1 run in 14 here) dies of SIGSEGV in its project window's
# destructor as it quits after an LV2 effect has run, after Ardour's a-delay as after this one. A
# kind's run in which Audacity dies of a signal in its own code is made once more (host_crash.sh),
# and twice is a skip; a crash inside the plug-in fails. Under load it has also started without
# ever opening its scripting pipes, or stopped answering them: such a run names the windows that
# Audacity had open and is made again from a new profile, up to three runs in all, after which it
# fails.
source "$(dirname "$0")/common.sh"
source "$(dirname "$0")/host_crash.sh"

skip() {
  echo "SKIP: $*"
  exit 77
}
command -v audacity > /dev/null || skip "audacity is not installed"
# With the sanitizers' runtimes preloaded Audacity never opens its scripting pipes (seen: no pipe
# in 120 s).
[[ ${VIBRATO_SANITIZED:-} == 1 ]] && skip "Audacity does not start with the sanitizers' runtimes preloaded"
command -v xvfb-run > /dev/null || skip "xvfb-run is not installed"
module=$(dpkg -L audacity 2> /dev/null | grep '/mod-script-pipe\.so$' | head -n 1 || true)
[[ -n $module && -f $module ]] || skip "Audacity has no scripting module (mod-script-pipe.so)"

# The module's pipes are named after the user alone: one Audacity at a time, and none that
# someone else is running.
uid=$(id -u)
to_pipe=/tmp/audacity_script_pipe.to.$uid
from_pipe=/tmp/audacity_script_pipe.from.$uid
exec {lock}> "/tmp/audacity_script_pipe.lock.$uid"
flock -w 200 $lock || fail "another Audacity test held the scripting pipes for 200 s"
for pipe in "$to_pipe" "$from_pipe"; do
  [[ -e $pipe ]] || continue
  if find /proc/[0-9]*/fd -lname "$pipe" 2> /dev/null | grep . > /dev/null; then
    skip "a running Audacity has its scripting pipe $pipe open"
  fi
  rm -f "$pipe"
done

audacity_pid=
to_fd=
from_fd=
stop_audacity() {  # xvfb-run, its X server and Audacity are one process group
  [[ -n $to_fd ]] && exec {to_fd}>&- {from_fd}<&-
  to_fd=
  if [[ -n $audacity_pid ]]; then
    kill -TERM -- -"$audacity_pid" 2> /dev/null || true
    for _ in $(seq 50); do kill -0 -- -"$audacity_pid" 2> /dev/null || break; sleep 0.1; done
    kill -KILL -- -"$audacity_pid" 2> /dev/null || true
    wait "$audacity_pid" 2> /dev/null || true
    audacity_pid=
  fi
  rm -f "$to_pipe" "$from_pipe"
}
trap 'stop_audacity; rm -rf "$WORK"' EXIT

# start_audacity PROFILE LV2_DIR LADSPA_DIR: Audacity with PROFILE as its home and settings.
start_audacity() {
  rm -f "$to_pipe" "$from_pipe" "$1"/temp/*
  HOME=$1 XDG_CONFIG_HOME=$1/.config XDG_DATA_HOME=$1/.local/share XDG_CACHE_HOME=$1/.cache \
    LV2_PATH=$2 LADSPA_PATH=$3 setsid xvfb-run -a -s "-screen 0 1280x1024x24" audacity \
    >> "$1/audacity.log" 2>&1 &
  audacity_pid=$!
}

# new_profile PROFILE: settings that enable the scripting module (its path and date must be the
# installed file's), skip the splash screen, keep the temporary projects inside PROFILE and
# export WAV as 32-bit float.
new_profile() {
  mkdir -p "$1/.config/audacity" "$1/temp"
  cat > "$1/.config/audacity/audacity.cfg" << EOF
PrefsVersion=1.1.1r1
[Version]
Major=3
Minor=2
Micro=4
[GUI]
ShowSplashScreen=0
[Directories]
TempDir=$1/temp
[Module]
mod-script-pipe=1
[ModulePath]
mod-script-pipe=$module
[ModuleDateTime]
mod-script-pipe=$(date -r "$module" +%Y-%m-%dT%H:%M:%S)
[FileFormats]
ExportFormat_SF1=65542
[FileFormats/ExportFormat_SF1_Type]
WAV_10000=6
EOF
}

# register PROFILE LV2_DIR LADSPA_DIR PATTERN: the first run, until Audacity's plug-in registry
# has an entry matching PATTERN.
register() {
  local registry=$1/.config/audacity/pluginregistry.cfg
  start_audacity "$1" "$2" "$3"
  for _ in $(seq 600); do
    grep -q "$4" "$registry" 2> /dev/null && break
    sleep 0.2
  done
  grep -q "$4" "$registry" 2> /dev/null || { cat "$1/audacity.log"; fail "Audacity registered no $4"; }
  # Stopped while it still writes the registry, Audacity finds the plug-ins new at the next start
  # and asks about them in a dialog: the file must stand still for a second first.
  local before
  for _ in $(seq 20); do
    before=$(stat -c %Y.%s "$registry")
    sleep 1
    [[ $(stat -c %Y.%s "$registry") == "$before" ]] && break
  done
  # The module makes its pipes as it loads; without them it was not enabled (or asks to be).
  for _ in $(seq 50); do [[ -p $to_pipe ]] && break; sleep 0.2; done
  [[ -p $to_pipe ]] || skip "Audacity did not enable its scripting module $module"
  stop_audacity
}

# answer SECONDS: the lines Audacity sends back, up to "BatchCommand finished: ..." and the
# empty line after it, into $answer; fails after SECONDS without it.
answer() {
  local line deadline=$((SECONDS + $1))
  answer=
  while ((SECONDS < deadline)); do
    if ! IFS= read -r -t 1 line <&$from_fd; then
      kill -0 "$audacity_pid" 2> /dev/null || audacity_ended
      continue
    fi
    answer+=$line$'\n'
    if [[ $line == "BatchCommand finished:"* ]]; then
      IFS= read -r -t 5 line <&$from_fd || true
      return 0
    fi
  done
  return 1
}

# reap_audacity: the status of the Audacity that ended, in $ended. A death by a signal goes to
# $WORK/audacity.status instead, for the run's caller to judge, and ends the run.
reap_audacity() {
  ended=0
  wait "$audacity_pid" || ended=$?
  audacity_pid=
  if ((ended > 128)); then
    echo "$ended" > "$WORK/audacity.status"
    exit 1
  fi
}

# audacity_ended: Audacity is gone while the test still talks to it.
audacity_ended() {
  reap_audacity
  fail "Audacity ended with status $ended while the test talked to it"
}

# audacity_stuck WHY: Audacity runs but does not take scripting commands. WHY and the names of
# the windows open on its display go to $WORK/audacity.stuck for the run's caller, which makes
# the run again; the run ends.
audacity_stuck() {
  local pid environment= display= windows=
  pid=$(pgrep -s "$audacity_pid" -x audacity | head -n 1 || true)
  [[ -n $pid ]] && environment=$(tr '\0' '\n' < "/proc/$pid/environ" 2> /dev/null || true)
  display=$(sed -n 's/^DISPLAY=//p' <<< "$environment")
  if [[ -n $display ]] && command -v xwininfo > /dev/null; then
    windows=$(XAUTHORITY=$(sed -n 's/^XAUTHORITY=//p' <<< "$environment") \
      xwininfo -display "$display" -root -tree 2> /dev/null |
      sed -n 's/^ *0x[0-9a-f]* "\([^"]*\)".*/\1/p' | sort -u | paste -s -d '|' || true)
  fi
  echo "$1 (windows open: ${windows:-none that could be read})" > "$WORK/audacity.stuck"
  exit 1
}

# send COMMAND: one scripting command, which must finish "OK".
send() {
  printf '%s\n' "$1" >&$to_fd
  answer 120 || audacity_stuck "Audacity did not answer $1 in 120 s: $answer"
  [[ $answer == *"BatchCommand finished: OK"* ]] || fail "Audacity: $1: $answer"
}

# connect: the pipes once Audacity has made them (opened for reading and writing, a FIFO's open
# does not wait for the other end). Audacity drops the commands that come before it is ready,
# unanswered, so a command goes every second until one is answered; any late answers are read.
connect() {
  for _ in $(seq 300); do
    [[ -p $to_pipe && -p $from_pipe ]] && break
    kill -0 "$audacity_pid" 2> /dev/null || audacity_ended
    sleep 0.2
  done
  [[ -p $to_pipe && -p $from_pipe ]] || audacity_stuck "Audacity made no scripting pipes in 60 s"
  exec {to_fd}<> "$to_pipe" {from_fd}<> "$from_pipe"
  local line
  for _ in $(seq 120); do
    printf 'Help: Command=Help\n' >&$to_fd
    if answer 1; then
      while IFS= read -r -t 3 line <&$from_fd; do :; done
      return 0
    fi
  done
  audacity_stuck "Audacity answered no command in 120 s"
}

# quit PROFILE: Audacity saves its project (Exit would ask) and ends by itself.
quit() {
  send "SaveProject2: Filename=$1/project.aup3"
  printf 'Exit:\n' >&$to_fd
  for _ in $(seq 300); do kill -0 "$audacity_pid" 2> /dev/null || break; sleep 0.1; done
  kill -0 "$audacity_pid" 2> /dev/null && fail "Audacity did not quit"
  exec {to_fd}>&- {from_fd}<&-
  to_fd=
  reap_audacity
  ((ended == 0)) || fail "Audacity quit with status $ended"
}

# process PROFILE PRESET OUT: the input through the stereo plug-in with PRESET, exported to OUT.
process() {
  send "RemoveTracks:"
  send "Import2: Filename=$WORK/in.wav"
  send "SelectAll:"
  send "Vibrato(stereo): Use_Preset=\"$2\""
  send "Export2: Filename=$3 NumChannels=2"
}

cd "$WORK"
make_input in.wav 48000 2 0.4
mkdir empty
depths=(30 100)
for depth in "${depths[@]}"; do
  lv2apply -i in.wav -o "lv2apply-$depth.wav" -c rate 2.3 -c mix 70 -c depth "$depth" -c depth_range "$depth" "$STEREO"
done
lv2file -i in.wav -o lv2file-singer.wav -P Singer "$STEREO" > /dev/null

# run_kind KIND: KIND's plug-in alone in a new profile, from registering it to the checks after
# Audacity quit. Run in a subshell of its own: a failure ends it, and a death of Audacity by a
# signal leaves the status in $WORK/audacity.status.
run_kind() {
  local kind=$1 profile=$WORK/profile-$1 dirs registered defaults group depth listed settings
  trap stop_audacity EXIT
  # A run made again starts from nothing: the first run's saved project would make
  # SaveProject2 ask whether to replace it, in a dialog that no script answers.
  rm -rf "$profile"
  new_profile "$profile"
  if [[ $kind == LV2 ]]; then
    dirs=("$LIB/lv2" "$WORK/empty")
    registered="Path=$STEREO"
    defaults='Parameters=Depth="50" Depth_range="50" Enabled="1" Mix="50" Note_value="2" Rate="5" Tempo_sync="0"'
  else
    dirs=("$WORK/empty" "$LIB/ladspa")
    registered="Path=$LIB/ladspa/vibrato.so;1"
    defaults='Parameters=Depth_(1_to_100_ms)="50.5" Depth_range_(0_follows_depth)="0" Mix_(%_wet)="50" Rate_(Hz)="5.0500002"'
  fi
  register "$profile" "${dirs[@]}" "$registered"

  group=$(printf 'Effect_%s_Kelvora Ltd (CY)_Vibrato (stereo)' $kind | base64 -w 0)
  group="pluginsettings/base64\\:${group//=/\\=}/private"
  for depth in "${depths[@]}"; do
    echo "[$group/UserPresets/depth $depth]"
    if [[ $kind == LV2 ]]; then
      echo "Parameters=Depth=\"$depth\" Depth_range=\"$depth\" Enabled=\"1\" Mix=\"70\" Note_value=\"2\" Rate=\"2.3\" Tempo_sync=\"0\""
    else
      echo "Parameters=Depth_(1_to_100_ms)=\"$depth\" Depth_range_(0_follows_depth)=\"0\" Mix_(%_wet)=\"70\" Rate_(Hz)=\"2.3\""
    fi
  done >> "$profile/.config/audacity/pluginsettings.cfg"

  start_audacity "$profile" "${dirs[@]}"
  connect
  send "GetInfo: Type=Commands"
  listed=$(grep -c -F '"id":"Vibrato(stereo)"' <<< "$answer" || true)
  [[ $listed == 1 ]] || fail "$kind: Audacity lists $listed commands Vibrato(stereo), not 1"
  for depth in "${depths[@]}"; do
    process "$profile" "User Preset:depth $depth" "$WORK/$kind-$depth.wav"
    same_audio "lv2apply-$depth.wav" "$kind-$depth.wav"
  done
  ! "$BIN/compare_audio" "$kind-${depths[0]}.wav" "$kind-${depths[1]}.wav" > /dev/null 2>&1 ||
    fail "$kind: depths ${depths[*]} gave the same output"
  if [[ $kind == LV2 ]]; then
    process "$profile" "Factory Preset:Singer" "$WORK/LV2-singer.wav"
    same_audio lv2file-singer.wav LV2-singer.wav
  fi
  quit "$profile"

  settings=$profile/.config/audacity/pluginsettings.cfg
  grep -A1 -F "[$group/FactoryDefaults]" "$settings" | grep -q -x -F "$defaults" ||
    fail "$kind: Audacity's defaults are not $defaults"
  echo "$kind in Audacity: depths ${depths[*]} as lv2apply's, uncompensated, defaults as given"
}

# Each kind of plug-in alone in its profile: both are "Vibrato (stereo)", and Audacity gives them
# the same command, which runs the LADSPA one when both are there.
for kind in LV2 LADSPA; do
  crashes=0
  for attempt in 1 2 3; do
    rm -f "$WORK/audacity.status" "$WORK/audacity.stuck"
    # Not `|| status=$?`: that would switch errexit off inside the run.
    set +e
    (
      set -e
      run_kind "$kind"
    )
    status=$?
    set -e
    if [[ -f $WORK/audacity.stuck ]]; then
      why=$(cat "$WORK/audacity.stuck")
      ((attempt == 3)) && fail "$kind, run $attempt: $why"
      echo "note: $kind, run $attempt: $why; the run is made again" >&2
      continue
    fi
    if [[ ! -f $WORK/audacity.status ]]; then
      ((status == 0)) && break
      exit "$status"
    fi
    host_crashed "Audacity ($kind, run $attempt)" "$(cat "$WORK/audacity.status")" "$WORK"
    crashes=$((crashes + 1))
    if ((crashes == 2)); then
      echo "SKIP: Audacity died in its own code in two runs of the $kind plug-in"
      exit 77
    fi
    ((attempt == 3)) && fail "$kind: no run of three ended well"
    echo "note: the $kind run is made once more" >&2
  done
done
echo "Audacity: LV2 factory preset Singer as lv2file's"
