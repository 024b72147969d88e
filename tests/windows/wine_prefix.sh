#!/bin/sh
# SPDX-License-Identifier: ISC
# The Windows tests' machine: a fresh Wine prefix, headless, 32-bit unless ARCH says win64.
#   wine_prefix.sh create PREFIX [ARCH]   removes PREFIX, makes it anew, starts its wineserver
#   wine_prefix.sh stop PREFIX [ARCH]     stops its wineserver
# The wineserver and the prefix's services are started detached from every output pipe first:
# a test run that starts them itself leaves them holding CTest's pipe, and CTest waits forever.
set -eu
action=$1
export WINEPREFIX=$2 WINEARCH=${3:-win32} WINEDEBUG=-all
case $action in
  create)
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    (wineserver -p && wine wineboot -i) </dev/null >/dev/null 2>&1
    # Windows without an X server: the null display driver. The desktop process chose its driver
    # when the prefix started, so the prefix starts again with the new one.
    wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >/dev/null 2>&1
    wineserver -k
    wineserver -w
    (wineserver -p && wine wineboot) </dev/null >/dev/null 2>&1
    test -d "$WINEPREFIX/drive_c/windows/system32"
    ;;
  stop)
    wineserver -k 2>/dev/null || true
    ;;
esac
