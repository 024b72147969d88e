#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Runs a command as the owner of the source tree. Called as root in a tree that a user owns
# (`sudo make demo`), it drops to that user, so that the build folders and the demo's output belong
# to them and not to root; otherwise it runs the command as it is.
# Usage: scripts/as-owner.sh COMMAND [ARG...]
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
owner=$(stat -c %u "$top")
if [[ $(id -u) -ne 0 || $owner -eq 0 ]]; then
  exec "$@"
fi
group=$(stat -c %g "$top")
if entry=$(getent passwd "$owner"); then
  IFS=: read -r name _ _ _ _ home _ <<< "$entry"
  cache=()
  [[ -d $home && $(stat -c %u "$home") -eq $owner ]] || cache=(CCACHE_DISABLE=1)
  exec setpriv --reuid="$owner" --regid="$group" --init-groups \
    env HOME="$home" USER="$name" LOGNAME="$name" "${cache[@]}" "$@"
fi
# An owner without an account (a tree unpacked from elsewhere): no home of theirs, so no compiler
# cache either, and no supplementary groups.
exec setpriv --reuid="$owner" --regid="$group" --clear-groups env CCACHE_DISABLE=1 "$@"
