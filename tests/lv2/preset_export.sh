#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# vibrato-host preset export-lv2 turns presets from every kind of place into LV2 presets that
# validate, that lilv lists beside the factory presets, and that make lv2file give the samples
# vibrato-host gives with the stored preset. The factory presets give what their values say.
source "$(dirname "$0")/common.sh"

cd "$WORK"
host=$BIN/vibrato-host
make_input in.wav 48000 2 0.3
mkdir -p user-lv2

# Out-of-range stored values export as the plug-in reads them (clamped): Frequency 2500 is 10 Hz.
cat > presets.ini <<'INI'
[Slow]
Frequency=230
Amplitude=70
Depth=30
[Wild]
Frequency=2500
Amplitude=250
Depth=100
INI
"$host" preset save 'HKCU\Software\Vibrato\Gentle' --rate 4.5 --mix 35 --depth 12 > /dev/null
"$host" preset save tree.xml#Wobble --rate 0.6 --mix 100 --depth 64 > /dev/null

# Each row: the place as export-lv2 takes it, the label it gets, and vibrato-host's own options
# for the same preset.
while IFS='|' read -r place label options; do
  "$host" preset export-lv2 "$place" "user-lv2/$label.lv2" > /dev/null
  # Both folders in the search path: the factory bundle and the user's presets.
  LV2_PATH=$LIB/lv2:$WORK/user-lv2 lv2file -i in.wav -o lv2file.wav -P "$label" "$STEREO" \
    > /dev/null 2>&1 || fail "lv2file does not apply the exported $label"
  eval "\"\$host\" process in.wav ref.wav --no-tail --quiet $options"
  same_audio ref.wav lv2file.wav
  echo "$place: exported, applied by lv2file, identical to vibrato-host"
done <<'ROWS'
presets.ini#Slow|Slow|--preset presets.ini --section Slow
presets.ini#Wild|Wild|--preset presets.ini --section Wild
HKCU\Software\Vibrato\Gentle|Gentle|--registry 'HKCU\Software\Vibrato\Gentle'
tree.xml#Wobble|Wobble|--preset-xml tree.xml --section Wobble
ROWS

mapfile -t data < <(find "$BUNDLE" user-lv2 -name '*.ttl' | sort)
lv2_validate "${data[@]}" > validate.log 2>&1 && grep -q '^Found 0 errors' validate.log ||
  { cat validate.log; fail "the exported presets do not validate"; }
LV2_PATH=$LIB/lv2:$WORK/user-lv2 lv2info "$MONO" > info 2> errors
[[ -s errors ]] && { cat errors; fail "lv2info complained"; }
for label in Slow Wild Gentle Wobble Singer; do
  grep -q "^[[:space:]]*$label\$" info || fail "lv2info does not list $label"
done

# A single file, with a label that needs quoting; an existing bundle is never overwritten.
"$host" preset export-lv2 'presets.ini#Slow' one.ttl --label 'The "slow" one' > /dev/null
grep -q 'rdfs:label "The \\"slow\\" one"' one.ttl || fail "the label is not quoted"
before=$(cat user-lv2/Slow.lv2/manifest.ttl)
if "$host" preset export-lv2 'presets.ini#Wild' user-lv2/Slow.lv2 2> /dev/null; then
  fail "an existing bundle was overwritten"
fi
[[ $(cat user-lv2/Slow.lv2/manifest.ttl) == "$before" ]] || fail "the bundle changed"
if "$host" preset export-lv2 'presets.ini#Missing' x.lv2 2> /dev/null; then
  fail "a missing section exported"
fi

# The factory presets.
for preset in "Subtle 4.5 30 12" "Singer 5.5 100 25" "Tape wow 0.6 100 40" "Seasick 2 100 85"; do
  read -r -a words <<< "$preset"
  n=${#words[@]}
  label=${words[*]:0:n-3}
  host_reference in.wav ref.wav "${words[n-3]}" "${words[n-2]}" "${words[n-1]}"
  lv2file -i in.wav -o lv2file.wav -P "$label" "$STEREO" > /dev/null 2>&1
  same_audio ref.wav lv2file.wav
done
echo "factory presets: identical to vibrato-host with their values"
