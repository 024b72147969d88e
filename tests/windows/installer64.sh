#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# The 64-bit installer (packaging/windows, built with the windows64 preset) under Wine, in a 64-bit
# prefix of its own (WINEPREFIX, made by the test's fixture), as a user's 64-bit Windows meets it:
#   - a silent install puts the VST3 and CLAP plug-ins into Common Files\VST3 and \CLAP of
#     Program Files (where 64-bit hosts look; nothing into Program Files (x86)), and registers its
#     Add/Remove Programs entry in the 64-bit registry, with version and publisher;
#   - the tests' 64-bit hosts load the installed plug-ins from there: the loader's and the scan's
#     view and the samples bit for bit those of the Linux build (dpf_formats.sh), and, in the rows
#     that deselect a format, the one that was installed alone;
#   - the silent uninstaller leaves Program Files and ProgramData as they were, and no entry,
#     also after installing twice into one folder;
#   - beside the 32-bit installation (of WIN32_SETUP, when that build is there), each uninstaller
#     leaves the other installation whole;
#   - on 32-bit Windows (a 32-bit prefix) the installer refuses, and installs nothing.
#   installer64.sh SETUP_EXE VERSION LINUX_BIN LINUX_LIB WINDOWS_BIN OBJDUMP [WIN32_SETUP]
# Exit 77 (skipped) when the Linux build's hosts or plug-ins are not there.
set -euo pipefail
setup=$1 version=$2 linux_bin=$3 linux_lib=$4 windows_bin=$5 objdump=$6 win32_setup=${7:-}
here=$(cd "$(dirname "$0")" && pwd)
uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
key="$uninstall\Kelvora Vibrato 64-bit" key32="$uninstall\Kelvora Vibrato"
drive_c=$WINEPREFIX/drive_c
common=$drive_c/Program\ Files/Common\ Files
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
run() { wine "$@" < /dev/null 2>&1 | tr -d '\r'; }
# Every file and folder below Program Files, Program Files (x86) (64-bit Windows alone has one)
# and ProgramData of drive C: at $1.
machine_files() {
  local folders=("$1/Program Files" "$1/ProgramData")
  [[ -d "$1/Program Files (x86)" ]] && folders+=("$1/Program Files (x86)")
  find "${folders[@]}" | sort
}
# The uninstall entry's value NAME in the registry's 64-bit view (REG_SZ), or nothing.
entry_value() {
  run reg query "$key" /v "$1" /reg:64 | sed -n "s/^ *$1 *REG_SZ *//p"
}
# Whether the registry's view VIEW (32 or 64) has the uninstall entry KEY (by default ours).
entry_exists() { run reg query "${2:-$key}" "/reg:$1" | grep -q '^HKEY_LOCAL_MACHINE'; }

# Runs installer SETUP with the command line "/S OPTIONS" as Windows gives it, unquoted (/D=
# takes the rest of the line, spaces and all), through cmd in the installer's folder.
run_setup() {
  (cd "$(dirname "$1")" && run cmd /c "$(basename "$1") /S $2")
}
install() {
  local status=0
  run_setup "${2:-$setup}" "${1:-}" || status=$?
  [[ $status == 0 ]] || fail "$(basename "${2:-$setup}") /S ${1:-}: exit code $status"
}
# Uninstalls the installation in FOLDER (unix path) and waits for the uninstaller's copy, which
# does the work after the first one returned: until the machine's files are BEFORE again and the
# uninstall entry KEY (by default ours) is gone from the registry's view VIEW (a minute at most).
uninstall_to() {
  local folder=$1 before=$2 key=${3:-$key} view=${4:-64} waited
  run "$(winepath -w "$folder/Uninstall.exe" 2> /dev/null)" /S > /dev/null
  for ((waited = 0; waited < 120; ++waited)); do
    if [[ $(machine_files "$drive_c") == "$before" ]] && ! entry_exists "$view" "$key"; then
      return 0
    fi
    sleep 0.5
  done
  diff <(echo "$before") <(machine_files "$drive_c") || true
  entry_exists "$view" "$key" && echo "the uninstall entry is still there"
  fail "the uninstaller of $folder left the machine otherwise than it found it"
}

for file in "$linux_bin/clap_host" "$linux_bin/vst3_host" "$linux_lib/clap/vibrato-mono.clap"; do
  if [[ ! -e $file ]]; then
    echo "no $file (build the dev preset with dpf-source first): not compared"
    exit 77
  fi
done

before=$(machine_files "$drive_c")
default_folder="$drive_c/Program Files/Kelvora/Vibrato"
own_folder="$drive_c/Program Files/Audio Tools/Vibrato 5"
own_option='/D=C:\Program Files\Audio Tools\Vibrato 5'
# what | options | folder | VST3 | CLAP
rows=(
  "default folder, both formats||$default_folder|1|1"
  "a folder of the user's, no CLAP|/NOCLAP $own_option|$own_folder|1|0"
  "no VST3|/NOVST3|$default_folder|0|1"
)
for row in "${rows[@]}"; do
  IFS='|' read -r what options folder vst3 clap <<< "$row"
  echo "== $what"
  entry_exists 64 && fail "$what: an uninstall entry before installing"
  install "$options"
  for file in LICENSE.txt README.txt Uninstall.exe; do
    [[ -f $folder/$file ]] || fail "$what: no $file in $folder"
  done
  grep -q "for 64-bit Windows" "$folder/README.txt" || fail "$what: not the 64-bit README"
  [[ -e $folder/Plugin.dll || -e $folder/languages ]] && fail "$what: 32-bit Plugin.dll installed"
  wine_folder=$(winepath -w "$folder" 2> /dev/null)
  [[ $(entry_value DisplayName) == "Vibrato $version (64-bit)" ]] ||
    fail "$what: DisplayName '$(entry_value DisplayName)'"
  [[ $(entry_value DisplayVersion) == "$version" ]] || fail "$what: DisplayVersion"
  [[ $(entry_value Publisher) == "Kelvora Ltd (CY)" ]] || fail "$what: Publisher"
  [[ $(entry_value InstallLocation) == "$wine_folder" ]] ||
    fail "$what: InstallLocation '$(entry_value InstallLocation)', not '$wine_folder'"
  [[ $(entry_value UninstallString) == "\"$wine_folder\\Uninstall.exe\"" ]] ||
    fail "$what: UninstallString '$(entry_value UninstallString)'"
  entry_exists 32 && fail "$what: the uninstall entry is in the 32-bit registry"
  if find "$drive_c/Program Files (x86)" -iname '*vibrato*' | grep -q .; then
    fail "$what: files in Program Files (x86)"
  fi
  for layout in mono stereo; do
    bundle=$common/VST3/vibrato-$layout.vst3/Contents/x86_64-win/vibrato-$layout.vst3
    plugin=$common/CLAP/vibrato-$layout.clap
    if [[ $vst3 == 1 && ! -f $bundle ]] || [[ $vst3 == 0 && -e $bundle ]]; then
      fail "$what: VST3 $layout installed: $([[ -e $bundle ]] && echo yes || echo no)"
    fi
    if [[ $clap == 1 && ! -f $plugin ]] || [[ $clap == 0 && -e $plugin ]]; then
      fail "$what: CLAP $layout installed: $([[ -e $plugin ]] && echo yes || echo no)"
    fi
    if [[ $vst3 == 1 && $clap == 0 ]]; then
      run "$windows_bin/win_vst3_host.exe" "$(winepath -w "$bundle" 2> /dev/null)" --classes |
        grep -q "|Audio Module Class|Vibrato ($layout)|" ||
        fail "$what: the installed VST3 $layout does not load"
    fi
    if [[ $vst3 == 0 && $clap == 1 ]]; then
      run "$windows_bin/win_clap_host.exe" "$(winepath -w "$plugin" 2> /dev/null)" \
        com.kelvora.vibrato.$layout --list | grep -q "|Vibrato ($layout)|Kelvora Ltd (CY)|" ||
        fail "$what: the installed CLAP $layout does not load"
    fi
  done
  if [[ $vst3 == 1 && $clap == 1 ]]; then
    # The installed plug-ins through every check of the build's own.
    "$here/dpf_formats.sh" "$linux_bin" "$linux_lib" "$windows_bin" /nonexistent x86_64 \
      "$objdump" "$common/VST3" "$common/CLAP" || fail "$what: the installed plug-ins differ"
  fi
  uninstall_to "$folder" "$before"
  echo "$what: installed, loaded where it was installed, uninstalled without a trace"
done

echo "== installed twice into one folder"
install
install
uninstall_to "$default_folder" "$before"
echo "installed twice, uninstalled without a trace"

echo "== beside the 32-bit installation"
if [[ -f $win32_setup ]]; then
  folder32="$drive_c/Program Files (x86)/Kelvora/Vibrato"
  clap32="$drive_c/Program Files (x86)/Common Files/CLAP/vibrato-mono.clap"
  # Each order of uninstalling: the other installation's files and entry are as they were.
  install "" "$win32_setup"
  [[ -f $folder32/Plugin.dll && -f $clap32 ]] ||
    fail "the 32-bit installer did not install into Program Files (x86)"
  only32=$(machine_files "$drive_c")
  install
  uninstall_to "$default_folder" "$only32"
  entry_exists 32 "$key32" || fail "the 64-bit uninstaller took the 32-bit entry"
  uninstall_to "$folder32" "$before" "$key32" 32
  echo "the 64-bit installation uninstalled first, the 32-bit one whole, then both gone"
  install
  only64=$(machine_files "$drive_c")
  install "" "$win32_setup"
  uninstall_to "$folder32" "$only64" "$key32" 32
  entry_exists 64 || fail "the 32-bit uninstaller took the 64-bit entry"
  uninstall_to "$default_folder" "$before"
  echo "the 32-bit installation uninstalled first, the 64-bit one whole, then both gone"
else
  echo "no $win32_setup (make windows): not checked"
fi

echo "== 32-bit Windows"
prefix32=$WINEPREFIX-32bit
"$here/wine_prefix.sh" create "$prefix32" win32
trap '"$here/wine_prefix.sh" stop "$prefix32" win32; rm -rf "$prefix32"' EXIT
before32=$(machine_files "$prefix32/drive_c")
status=0
WINEPREFIX=$prefix32 WINEARCH=win32 run_setup "$setup" "" > /dev/null || status=$?
# 2: NSIS's exit code for an installation that its script aborted.
[[ $status == 2 ]] || fail "the 64-bit installer on 32-bit Windows: exit code $status, not 2"
[[ $(machine_files "$prefix32/drive_c") == "$before32" ]] ||
  fail "the 64-bit installer changed a 32-bit Windows"
echo "refused on 32-bit Windows (exit code $status), nothing installed"
