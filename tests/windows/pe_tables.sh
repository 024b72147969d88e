#!/bin/sh
# SPDX-License-Identifier: ISC
# What a Windows host's loader sees of Plugin.dll and of a language module, read from their PE
# tables with objdump:
#   Plugin.dll exports exactly the thirteen entry points under their plain names (no C++ names,
#   no _Name, no Name@N), its export directory is named "Plugin.dll", and it imports only system
#   DLLs (its C++ run-time is linked in);
#   German.dll is resource-only: no imports, no entry point, a resource directory.
# Usage: pe_tables.sh OBJDUMP PLUGIN_DLL LANGUAGE_DLL
set -eu
objdump=$1 plugin=$2 language=$3
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

tables=$("$objdump" -p "$plugin")

exports=$(printf '%s\n' "$tables" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' |
  sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' | sort)
expected=$(printf '%s\n' CloseStream CopySettings CreateSettingsWindow Free Initialize \
  InitializeXml LoadPreset OpenStream PlugInInfo ProcessStream SavePreset SavePresetXml \
  SetStreamCallBack | sort)
[ "$exports" = "$expected" ] || fail "exports are:
$exports"

name=$(printf '%s\n' "$tables" | sed -n 's/^Name[[:space:]]*[0-9a-f]* //p' | head -n 1)
[ "$name" = "Plugin.dll" ] || fail "export directory name is '$name'"

allowed="kernel32.dll user32.dll advapi32.dll shell32.dll comctl32.dll msvcrt.dll"
imports=$(printf '%s\n' "$tables" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z')
[ -n "$imports" ] || fail "no imports found"
for dll in $imports; do
  case " $(echo $allowed) " in
    *" $dll "*) ;;
    *) fail "imports $dll" ;;
  esac
done
language_tables=$("$objdump" -p "$language")
if printf '%s\n' "$language_tables" | grep 'DLL Name:' > /dev/null; then fail "German.dll imports DLLs"; fi
printf '%s\n' "$language_tables" | grep '^AddressOfEntryPoint[[:space:]]*0*$' > /dev/null ||
  fail "German.dll has an entry point"
printf '%s\n' "$language_tables" | grep -Eq 'Resource Directory \[\.rsrc\]' ||
  fail "German.dll has no resource directory"

[ $status -eq 0 ] && echo "Plugin.dll: $(echo $exports | wc -w) exports, imports: $(echo $imports)"
exit $status
