#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Every command and option that vibrato-host --help lists, for the program and each command, is
# described in the manual page and offered by the bash completion.
# Usage: documentation_test.sh VIBRATO_HOST MANUAL_PAGE COMPLETION
set -euo pipefail
host=$1 manual=$2 completion=$3
failures=0
missing() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The roff source with its escaped dashes plain, as the page reads; and its entries' tags (the
# line after each .TP), where every option must have an entry.
page=$(sed 's/\\-/-/g' "$manual")
tags=$(awk 'tag { print; tag = 0 } /^\.TP/ { tag = 1 }' <<<"$page")

# What the completion offers after the words given.
offered() {
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _vibrato_host
           printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" vibrato-host "$@"
}

# The names in one section ("Options:", "Subcommands:") of a help text: "-q,--quiet" and
# "--tail,--no-tail{false}" give each of their names.
section_names() {
  awk -v section="$1" '$0 == section { inside = 1; next } /^[^ ]/ { inside = 0 }
                       inside && $1 ~ /^[-a-z]/ { print $1 }' |
    sed 's/{[^}]*}//' | tr ',' '\n' | sed 's/^!//' | grep -v '^$'
}

for command in "" info process preset "preset save" "preset show" settings; do
  # shellcheck disable=SC2086
  help=$("$host" $command --help)
  # shellcheck disable=SC2086
  options=$(offered $command -)
  while read -r option; do
    grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" <<<"$tags" ||
      missing "the manual page has no entry for '${command:+$command }$option'"
    grep -qx -- "$option" <<<"$options" ||
      missing "the completion does not offer '$option' after '${command:-vibrato-host}'"
  done < <(section_names "Options:" <<<"$help")
  # shellcheck disable=SC2086
  words=$(offered $command "")
  while read -r subcommand; do
    grep -qE "^\.B[A-Z]* .*${command:+$command }$subcommand" <<<"$page" ||
      missing "the manual page has no '${command:+$command }$subcommand'"
    grep -qx -- "$subcommand" <<<"$words" ||
      missing "the completion does not offer '$subcommand' after '${command:-vibrato-host}'"
  done < <(section_names "Subcommands:" <<<"$help")
done
((failures == 0)) || exit 1
echo "every option of --help is documented and completed"
