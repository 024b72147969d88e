#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Installs the Debian packages that a goal needs, when they are missing. Each goal takes only its
# own group and the groups it builds on, so `make demo` does not pull in the hosts, Wine or the
# benchmarks' tools.
# Usage: scripts/setup.sh GOAL...
#   demo     a Release build of the plug-in, vibrato-host and the LV2/LADSPA plug-ins; sox for
#            the demo's input and its spectrogram
#   test     demo, plus the tests: GoogleTest, the style tools, clang (the clang, fuzz builds), the
#            Linux audio hosts the plug-ins are tried in, and the Windows group
#   windows  the Windows cross builds (32-bit, and 64-bit for the VST3 and CLAP plug-ins) and Wine
#            to run their tests (adds the i386 architecture)
#   bench    test, plus what the comparison with other vibrato effects runs
# Run as a normal user it installs nothing: it names what is missing and the one line to run.
set -euo pipefail

demo_packages=(
  cmake make g++ pkg-config llvm
  libsndfile1-dev libpugixml-dev libcli11-dev libsqlite3-dev
  lv2-dev ladspa-sdk
  sox
)
# The tests, the development build (with the benchmarks' programs) and the other CI builds, which
# share one compiler cache.
test_packages=(
  clang clang-format cmake-format git dpkg-dev file ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  libsox-fmt-all
)
# The plug-ins' tests run them in real hosts: lilv and its tools, lv2file, jalv on JACK, sord's
# validator, ffmpeg, valgrind, GStreamer (the LV2 plug-ins through gstreamer1.0-plugins-bad),
# Ardour's headless Lua session tool, Audacity's scripting module under xvfb-run, and ecasound's
# command line; gdb reads the core of a host that crashed, to tell a crash of the plug-in from the
# host's own. JACK's headers build the test client that plays and records by the song's frames.
test_packages+=(
  liblilv-dev lilv-utils lv2file jalv jackd2 libjack-jackd2-dev sordi ffmpeg valgrind
  gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  ardour audacity xvfb xauth ecasound gdb
)
# VST3, CLAP and the JACK programs with their window: DPF's sources (dpf-source), patch to apply
# our fixes to a copy of them, and the OpenGL and X11 headers its window toolkit builds on; their
# tests run them in Qtractor's plug-in scanner and on a dummy JACK server, and move the window
# with xdotool under Xvfb (ImageMagick takes its pictures); locales gives the sources of the
# de_DE.UTF-8 locale that the tests build for a host in a locale with a decimal comma.
test_packages+=(dpf-source patch libgl-dev libx11-dev qtractor xdotool imagemagick locales)
# The 32-bit cross build (mingw-w64, posix threads), GoogleTest's sources for it, Wine 32-bit
# with a virtual X server to run its tests and draw its settings window, and NSIS and zip for its
# installer and zip; DPF's sources (and patch, which applies formats/dpf/patches), the 64-bit
# compilers and Wine 64-bit for the VST3 and CLAP plug-ins (32-bit and 64-bit), whose window's
# test finds it with xdotool. wine32 is an i386 package: setup adds the i386
# architecture to dpkg when it is missing.
windows_packages=(
  cmake make pkg-config llvm
  mingw-w64 g++-mingw-w64-i686-posix googletest wine wine32:i386 xvfb xauth imagemagick nsis zip
  dpf-source patch g++-mingw-w64-x86-64-posix wine64 xdotool
)
# The peers of the comparisons: TAP, Calf and guitarix's vibrato and chorus effects.
bench_packages=(tap-plugins calf-plugins guitarix-lv2 ffmpeg valgrind time)

usage() {
  echo "usage: $0 demo|test|windows|bench..." >&2
  exit 2
}
[[ $# -ge 1 ]] || usage

packages=()
for goal in "$@"; do
  case $goal in
    demo) packages+=("${demo_packages[@]}") ;;
    test) packages+=("${demo_packages[@]}" "${test_packages[@]}" "${windows_packages[@]}") ;;
    windows) packages+=("${windows_packages[@]}") ;;
    bench | --bench)
      packages+=("${demo_packages[@]}" "${test_packages[@]}" "${windows_packages[@]}")
      packages+=("${bench_packages[@]}")
      ;;
    *) usage ;;
  esac
done

missing=()
for p in $(printf '%s\n' "${packages[@]}" | sort -u); do
  dpkg-query -W -f='${Status}' "$p" 2> /dev/null | grep -q "install ok installed" || missing+=("$p")
done
needs_i386=false
if printf '%s\n' "${missing[@]}" | grep -q ':i386$'; then
  dpkg --print-foreign-architectures | grep -qx i386 || needs_i386=true
fi
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -ne 0 ]]; then
  echo "setup: missing Debian packages: ${missing[*]}" >&2
  [[ $needs_i386 == true ]] && echo "setup: wine32 needs the i386 architecture; this adds it" >&2
  echo "setup: install them with this line, then run make again:" >&2
  echo >&2
  echo "    sudo $(realpath --relative-to=. "$0") $*" >&2
  echo >&2
  exit 1
fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if [[ $needs_i386 == true ]]; then
  echo "setup: adding the i386 architecture (for wine32)"
  dpkg --add-architecture i386
fi
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
