#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# The VST3 and CLAP plug-ins of the Windows build under Wine, against the Linux build's, through
# the same test hosts (tests/formats/ClapHost.cpp and Vst3Host.cpp) built for each platform:
#   - what a host's loader sees: each DLL exports its format's entry points (and DPF's DllMain)
#     and imports only system DLLs, its C++ run-time linked in;
#   - what a host's scan shows: the CLAP descriptor and parameters, and the VST3 factory and its
#     classes (names, class IDs, categories, vendor, version), the same text as on Linux;
#   - the samples: mono and stereo, at several settings and block sizes, bit for bit the Linux
#     plug-ins' (which hosts_plugin_audio holds to vibrato-host's bit for bit).
#   dpf_formats.sh LINUX_BIN LINUX_LIB WINDOWS_BIN WINDOWS_LIB VST3_ARCH OBJDUMP [VST3_DIR CLAP_DIR]
# The Windows plug-ins are those in WINDOWS_LIB/vst3 and /clap, or in VST3_DIR and CLAP_DIR (an
# installation's Common Files\VST3 and \CLAP in the prefix); the Windows hosts load them by their
# Windows paths (C:\... for those in the prefix).
# Exit 77 (skipped) when the Linux build's hosts or plug-ins are not there.
set -euo pipefail
linux_bin=$1 linux_lib=$2 windows_bin=$3 windows_lib=$4 arch=$5 objdump=$6
vst3_dir=${7:-$windows_lib/vst3} clap_dir=${8:-$windows_lib/clap}
wine_vst3_dir=$(winepath -w "$vst3_dir" < /dev/null 2> /dev/null)
wine_clap_dir=$(winepath -w "$clap_dir" < /dev/null 2> /dev/null)
for file in "$linux_bin/clap_host" "$linux_bin/vst3_host" "$linux_lib/clap/vibrato-mono.clap"; do
  if [[ ! -e $file ]]; then
    echo "no $file (build the dev preset with dpf-source first): not compared"
    exit 77
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# A Windows program's output with the line ends of Linux.
on_windows() {
  wine "$@" < /dev/null | tr -d '\r'
}
linux_vst3() { echo "$linux_lib/vst3/vibrato-$1.vst3/Contents/x86_64-linux/vibrato-$1.so"; }
# The Windows plug-ins on the build machine, and as the Windows hosts name them.
windows_vst3() { echo "$vst3_dir/vibrato-$1.vst3/Contents/$arch-win/vibrato-$1.vst3"; }
windows_clap() { echo "$clap_dir/vibrato-$1.clap"; }
wine_vst3() {
  printf '%s\\vibrato-%s.vst3\\Contents\\%s-win\\vibrato-%s.vst3\n' \
    "$wine_vst3_dir" "$1" "$arch" "$1"
}
wine_clap() { printf '%s\\vibrato-%s.clap\n' "$wine_clap_dir" "$1"; }

# The loader's view, from the PE tables.
system_dlls=" kernel32.dll user32.dll gdi32.dll opengl32.dll comdlg32.dll shell32.dll msvcrt.dll "
pe_check() {
  local file=$1 expected=$2 tables exports imports
  tables=$("$objdump" -p "$file")
  exports=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<< "$tables" |
    sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' | sort | tr '\n' ' ')
  [[ $exports == "$expected" ]] || fail "$file exports '$exports', not '$expected'"
  imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<< "$tables" | tr 'A-Z' 'a-z')
  [[ -n $imports ]] || fail "$file: no imports found"
  for dll in $imports; do
    [[ $system_dlls == *" $dll "* ]] || fail "$file imports $dll"
  done
  echo "$(basename "$file"): exports $exports; imports" $imports
}
# DPF exports its DllMain, under the stdcall name of 32-bit Windows there.
dll_main=DllMain
[[ $arch == x86 ]] && dll_main=DllMain@12
for layout in mono stereo; do
  pe_check "$(windows_clap $layout)" "$dll_main clap_entry "
  pe_check "$(windows_vst3 $layout)" "$dll_main ExitDll GetPluginFactory InitDll "
done

# The scan's view.
for layout in mono stereo; do
  id=com.kelvora.vibrato.$layout
  "$linux_bin/clap_host" "$linux_lib/clap/vibrato-$layout.clap" $id --list > linux.txt
  on_windows "$windows_bin/win_clap_host.exe" "$(wine_clap $layout)" $id \
    --list > windows.txt
  diff -u linux.txt windows.txt || fail "CLAP $layout: the Windows plug-in describes itself otherwise"
  grep -q "^plugin $id|Vibrato ($layout)|" windows.txt || fail "CLAP $layout: no descriptor"
  "$linux_bin/vst3_host" "$(linux_vst3 $layout)" --classes > linux.txt
  on_windows "$windows_bin/win_vst3_host.exe" "$(wine_vst3 $layout)" --classes > windows.txt
  diff -u linux.txt windows.txt || fail "VST3 $layout: the Windows factory differs"
  [[ $(grep -c "^class [0-9A-F]\{32\}|.*|Vibrato ($layout)|" windows.txt) == 2 ]] ||
    fail "VST3 $layout: not two classes named Vibrato ($layout)"
  echo "$layout: the CLAP descriptor and parameters and the VST3 classes are the Linux ones:"
  cat windows.txt
done

# The samples, as raw frames on both sides (the Windows hosts have no libsndfile).
declare -A rates=([mono]=44100 [stereo]=48000) channels=([mono]=1 [stereo]=2)
for layout in mono stereo; do
  sox -R -n -r ${rates[$layout]} -c ${channels[$layout]} -t f32 $layout.f32 synth 0.4 sine 330 \
    whitenoise gain -8 2> /dev/null
done
for values in "2.3 70 30" "0.1 100 100" "10 0 1" "7.77 33 64"; do
  read -r rate mix depth <<< "$values"
  for layout in mono stereo; do
    raw="--raw ${channels[$layout]} ${rates[$layout]}"
    for block in 64 4096 8192; do
      clap=(vibrato-$layout.clap com.kelvora.vibrato.$layout $layout.f32)
      clap_settings=(--block $block $raw --set Rate=$rate --set Mix=$mix --set Depth=$depth
                     --set "Depth range=$depth")
      "$linux_bin/clap_host" "$linux_lib/clap/${clap[0]}" "${clap[@]:1}" linux.f32 \
        "${clap_settings[@]}" > linux.txt
      on_windows "$windows_bin/win_clap_host.exe" "$(wine_clap $layout)" "${clap[@]:1}" \
        windows.f32 "${clap_settings[@]}" > windows.txt
      [[ $(stat -c %s windows.f32) == $(stat -c %s $layout.f32) ]] ||
        fail "CLAP $layout $values, block $block: not every frame came out"
      cmp linux.f32 windows.f32 || fail "CLAP $layout $values, block $block: other samples"
      diff linux.txt windows.txt || fail "CLAP $layout $values: another latency"
      vst3_settings=(--block $block $raw --set rate=$rate --set mix=$mix --set depth=$depth
                     --set depth_range=$depth)
      "$linux_bin/vst3_host" "$(linux_vst3 $layout)" $layout.f32 linux.f32 \
        "${vst3_settings[@]}" > linux.txt
      on_windows "$windows_bin/win_vst3_host.exe" "$(wine_vst3 $layout)" $layout.f32 \
        windows.f32 "${vst3_settings[@]}" > windows.txt
      cmp linux.f32 windows.f32 || fail "VST3 $layout $values, block $block: other samples"
      diff linux.txt windows.txt || fail "VST3 $layout $values: another latency"
    done
  done
  echo "rate $rate, mix $mix, depth $depth: CLAP and VST3, mono and stereo, blocks 64/4096/8192:" \
       "the Linux samples bit for bit ($(cat windows.txt))"
done
