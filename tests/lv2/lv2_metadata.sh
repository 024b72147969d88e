#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# The bundle validates against the LV2 schemas (lv2_validate, which runs sord_validate), and lilv
# reads it without a complaint: both plug-ins, the latency port, the factory presets. lv2info
# exits 0 even when it cannot load something, so its error stream is what tells. Each library
# exports its one entry point and nothing else.
source "$(dirname "$0")/common.sh"

mapfile -t data < <(find "$BUNDLE" -name '*.ttl' | sort)
[[ ${#data[@]} -ge 3 ]] || fail "the bundle holds no description"
lv2_validate "${data[@]}" > "$WORK/validate.log" 2>&1 || { cat "$WORK/validate.log"; fail "lv2_validate"; }
grep -q '^Found 0 errors' "$WORK/validate.log" || { cat "$WORK/validate.log"; fail "lv2_validate found errors"; }
if grep -i 'warn' "$WORK/validate.log"; then fail "lv2_validate warned"; fi

[[ $(lv2ls | sort | tr '\n' ' ') == "$MONO $STEREO " ]] || fail "lv2ls: $(lv2ls)"
for uri in "$MONO" "$STEREO"; do
  lv2info "$uri" > "$WORK/info" 2> "$WORK/errors"
  if [[ -s $WORK/errors ]]; then cat "$WORK/errors"; fail "lv2info $uri complained"; fi
  grep -q 'Has latency: *yes, reported by port 3' "$WORK/info" || fail "$uri: no latency port"
  for preset in Subtle Singer 'Tape wow' Seasick; do
    grep -q "^[[:space:]]*$preset\$" "$WORK/info" || fail "$uri: no preset $preset"
  done
  grep -q 'Required Features' "$WORK/info" && fail "$uri requires a feature"
done
# The stereo plug-in's audio is grouped, as GStreamer and others need to see it as stereo.
lv2info "$STEREO" 2> /dev/null | grep -c 'Group: *urn:kelvora:vibrato:stereo-' | grep -qx 4 ||
  fail "the stereo ports are not all in their groups"
exports() { nm -D --defined-only --format=posix "$1" | awk '$2 != "A" { print $1 }' | tr '\n' ' '; }
[[ $(exports "$BUNDLE/vibrato.so") == "lv2_descriptor " ]] ||
  fail "vibrato.so exports: $(exports "$BUNDLE/vibrato.so")"
[[ $(exports "$LIB/ladspa/vibrato.so") == "ladspa_descriptor " ]] ||
  fail "the LADSPA library exports: $(exports "$LIB/ladspa/vibrato.so")"
echo "validated ${#data[@]} files; lv2info shows both plug-ins, the latency port and 4 presets"
