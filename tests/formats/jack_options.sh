#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# jack_options.sh BIN LIB MANUAL: the JACK programs' command line, with no JACK server to join
# (a server name that none has): --help prints the usage with every option of the manual page
# MANUAL, --version the version vibrato-host prints, both exit 0 without joining JACK; an
# unknown option or an argument is named on the standard error, with exit status 2.
source "$(dirname "$0")/../lv2/common.sh"
MANUAL=${3:?MANUAL}
export JACK_DEFAULT_SERVER=vibrato-no-server-$$
cd "$WORK"
# The options the manual page lists: the .B lines of its OPTIONS section, "\-h, \-\-help" -> -h --help.
options=$(sed -n '/^\.SH OPTIONS/,/^\.SH/p' "$MANUAL" | sed -n 's/^\.B //p' | sed 's/\\-/-/g; s/,/ /g')
[[ -n $options ]] || fail "the manual page lists no options"
version=$("$BIN/vibrato-host" --version | sed 's/^vibrato-host //')
# What DPF's JACK program and libjack print once the program tries to join a server.
joined='libjack|jack server|jack client'
for layout in mono stereo; do
  program=vibrato-jack-$layout
  for help in --help -h; do
    status=0
    timeout 10 "$BIN/$program" $help > help.txt 2> help.err || status=$?
    ((status == 0)) || { cat help.err >&2; fail "$program $help: exit status $status"; }
    grep -q "^Usage: $program " help.txt || fail "$program $help: no usage line: $(cat help.txt)"
    grep -qiE "$joined" help.err && fail "$program $help: tried JACK: $(cat help.err)"
    for option in $options; do
      grep -qe "$option\\b" help.txt || fail "$program $help: no $option, which the manual names"
    done
  done
  for flag in --version -V; do
    out=$(timeout 10 "$BIN/$program" $flag 2> version.err) ||
      { cat version.err >&2; fail "$program $flag failed"; }
    grep -qiE "$joined" version.err && fail "$program $flag: tried JACK: $(cat version.err)"
    [[ $out == "$program $version" ]] || fail "$program $flag: '$out', not '$program $version'"
  done
  for bad in --bogus -x extra; do
    status=0
    timeout 10 "$BIN/$program" $bad > bad.txt 2> bad.err || status=$?
    ((status == 2)) || fail "$program $bad: exit status $status, not 2"
    grep -qF -- "$bad" bad.err || fail "$program $bad: the error does not name it: $(cat bad.err)"
    grep -qiE "$joined" bad.txt bad.err && fail "$program $bad: tried JACK: $(cat bad.err)"
  done
  echo "$program: --help and --version without JACK (options: $(echo $options)), bad arguments exit 2"
done
