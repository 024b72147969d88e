#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# jack_program.sh BIN LIB [port-latency]: the JACK programs on a dummy JACK server of their own,
# under Xvfb. Each registers its audio ports (one in and out for mono, two for stereo) and opens
# its window; with the window's Dry/Wet slider moved to all dry by the keyboard (Tab, Home), the
# program is a pure delay: jack_iodelay, looped through it, measures its latency (what the CLAP
# plug-in of the same layout reports) plus the one period that the loop itself adds.
# With "port-latency" it checks instead that the program reports that latency on its ports, so
# that JACK's latency compensation counts it.
# With "jalv" the same window is the LV2 plug-ins' UI: jalv.gtk3 loads it (no fallback to its own
# controls) and embeds it in its window.
source "$(dirname "$0")/../lv2/common.sh"
MODE=${3:-}
if [[ $MODE == jalv && ${VIBRATO_SANITIZED:-} == 1 ]]; then
  # Seen: no window within 20 s with the sanitizers' runtimes preloaded into jalv.gtk3.
  echo "SKIP: jalv.gtk3 shows no window with the sanitizers' runtimes preloaded"
  exit 77
fi
PERIOD=128
source "$(dirname "$0")/jack_server.sh"

cd "$WORK"
sox -R -n -r 48000 -c 2 -e floating-point -b 32 probe.wav synth 0.05 sine 330 2> /dev/null
for row in "mono 1" "stereo 2"; do
  read -r layout channels <<< "$row"
  client="Vibrato ($layout)"
  if [[ $MODE == jalv ]]; then
    uri=$([[ $layout == mono ]] && echo "$MONO" || echo "$STEREO")
    # The dry and wet shares the host gives first, which the window must show.
    # (In the sanitizer build the sanitizers' runtimes go first, as the instrumented UI needs.)
    LD_PRELOAD=${SANITIZER_RUNTIMES:-} ASAN_OPTIONS=detect_leaks=0 jalv.gtk3 -c mix=60 "$uri" \
      > program-$layout.log 2>&1 &
    ins=$([[ $layout == mono ]] && echo in || echo "in_l in_r")
    outs=$([[ $layout == mono ]] && echo out || echo "out_l out_r")
  else
    "$BIN/vibrato-jack-$layout" > program-$layout.log 2>&1 &
    ins=$(for ((c = 1; c <= channels; c++)); do echo "audio_in_$c"; done)
    outs=$(for ((c = 1; c <= channels; c++)); do echo "audio_out_$c"; done)
  fi
  pids+=($!)
  window=$(timeout 20 xdotool search --sync --onlyvisible --name "Vibrato \\($layout\\)" |
           head -n 1 || true)
  [[ -n $window ]] || { cat program-$layout.log >&2; fail "$layout: no window"; }
  if [[ $MODE != jalv ]]; then
    # Window managers and task bars group and name windows by their class.
    class=$(xprop -id "$window" WM_CLASS)
    [[ $class == *"\"Kelvora Ltd (CY)-Vibrato ($layout)\""* ]] ||
      fail "$layout: the window's class is $class"
  fi
  in_1=$client:$(head -n 1 <<< "${ins// /$'\n'}")
  out_1=$client:$(head -n 1 <<< "${outs// /$'\n'}")

  expected_ports=$(for port in $ins $outs; do echo "$client:$port"; done | sort)
  for _ in $(seq 50); do jack_lsp | grep -qxF "$out_1" && break; sleep 0.1; done
  ports=$(jack_lsp -t | paste - - | grep -F "$client:" | grep 'audio$' | cut -f1 | sort)
  [[ $ports == "$expected_ports" ]] || fail "$layout: ports are: $ports"

  expected=$("$BIN/clap_host" "$LIB/clap/vibrato-$layout.clap" com.kelvora.vibrato.$layout \
    <(sox probe.wav -t wav -c "$channels" - 2> /dev/null) probe-out.wav | sed -n 's/^latency //p')
  if [[ $MODE == jalv ]]; then
    grep -qx "UI: *urn:kelvora:vibrato:ui" program-$layout.log ||
      { cat program-$layout.log >&2; fail "$layout: jalv.gtk3 does not take the window as its UI"; }
    grep -q 'suil error' program-$layout.log && { cat program-$layout.log >&2; fail "suil error"; }
    embedded=
    for _ in $(seq 100); do
      embedded=$(xwininfo -root -tree | grep -F "(\"Kelvora Ltd (CY)-Vibrato ($layout)\"" || true)
      [[ -n $embedded ]] && break
      sleep 0.1
    done
    if [[ -z $embedded ]]; then
      cat program-$layout.log >&2
      xwininfo -root -tree | grep -F 'Kelvora' >&2 || true
      fail "$layout: no window of ours, of the $layout plug-in's class, inside jalv.gtk3's"
    fi
    echo "$layout: jalv.gtk3 embeds the window as the plug-in's UI:$embedded"
  elif [[ $MODE == port-latency ]]; then
    # JACK's latency compensation adds a client's latency along each path: its outputs capture
    # latency is its inputs' plus the program's, its inputs' playback latency its outputs' plus
    # the program's (nothing is connected here, so each is the program's alone).
    latency_of() { jack_lsp -l "$1" | sed -n "s/.*$2 latency = \[ \([0-9]*\) \([0-9]*\) \].*/\1 \2/p"; }
    captured=$(latency_of "$out_1" capture)
    played=$(latency_of "$in_1" playback)
    [[ $captured == "$expected $expected" && $played == "$expected $expected" ]] ||
      fail "$layout: capture latency of $out_1 [$captured], playback latency of $in_1 [$played];" \
           "the program's latency is $expected frames"
    # The depth range moved to its end in the window (Tab to its row, End): the ports follow.
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove $((X + WIDTH - 5)) $((Y + HEIGHT - 5))
    xdotool key Tab Tab Tab End
    widest=$("$BIN/clap_host" "$LIB/clap/vibrato-$layout.clap" com.kelvora.vibrato.$layout \
      <(sox probe.wav -t wav -c "$channels" - 2> /dev/null) probe-out.wav --set "Depth range=100" |
      sed -n 's/^latency //p')
    for _ in $(seq 50); do
      [[ $(latency_of "$out_1" capture) == "$widest $widest" ]] && break
      sleep 0.1
    done
    captured=$(latency_of "$out_1" capture)
    played=$(latency_of "$in_1" playback)
    [[ $captured == "$widest $widest" && $played == "$widest $widest" ]] ||
      fail "$layout: at depth range 100, capture latency [$captured], playback latency" \
           "[$played], not $widest frames"
    echo "$layout: capture latency of the output and playback latency of the input:" \
         "$expected frames, $widest at depth range 100"
  else
    # Keys reach the window under the pointer (no window manager here): Dry/Wet all dry.
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove $((X + WIDTH - 5)) $((Y + HEIGHT - 5))
    xdotool key Tab Home
    stdbuf -o0 jack_iodelay > iodelay-$layout.log 2>&1 &
    pids+=($!)
    jack_wait -w > /dev/null
    for _ in $(seq 50); do jack_lsp | grep -q '^jack_delay:in$' && break; sleep 0.1; done
    jack_connect jack_delay:out "$in_1"
    jack_connect "$out_1" jack_delay:in
    measured=
    for _ in $(seq 100); do
      measured=$(tr '\r' '\n' < iodelay-$layout.log |
                 sed -n 's/^ *\([0-9]*\)\.000 frames .*total roundtrip latency/\1/p' | tail -n 1)
      [[ -n $measured ]] && break
      sleep 0.1
    done
    [[ -n $measured ]] || { cat iodelay-$layout.log >&2; fail "$layout: jack_iodelay measured nothing"; }
    if ((measured - PERIOD != expected)); then
      tr '\r' '\n' < iodelay-$layout.log | tail -n 3 >&2
      fail "$layout: the loop measures $measured frames, not $expected + $PERIOD"
    fi
    echo "$layout: ports ${ports//$'\n'/ }; all dry, the program delays by $expected frames" \
         "(loop $measured = $expected + period $PERIOD), its CLAP twin's latency"
    stop_last
  fi
  stop_last
done
